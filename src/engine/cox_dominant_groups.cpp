// Detection of tie groups that dominate their stratum, and the correction of
// the coefficients once strata have been formed.
#include "engine/cox_dominant_groups.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/semidefinite_cholesky.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// Moves positions [from, end) so that those with STAY come first, both parts
// in their order. A split is rare (at most once per tie group over a whole
// fit), so its scratch space is allocated here.
void partitionTail(
    CoxRiskSets& sets, std::vector<double>& ETA, int from, int end, const std::vector<bool>& stay) {
  const int count = end - from;
  const int P = sets.P;
  std::vector<int> order;
  order.reserve(count);
  for (int q = 0; q < count; ++q) {
    if (stay[q]) order.push_back(from + q);
  }
  for (int q = 0; q < count; ++q) {
    if (!stay[q]) order.push_back(from + q);
  }
  std::vector<int> row(count);
  std::vector<double> time(count);
  std::vector<unsigned char> event(count);
  std::vector<int> tieSize(count);
  std::vector<double> eta(count);
  std::vector<double> z(static_cast<std::size_t>(count) * P);
  for (int q = 0; q < count; ++q) {
    const int p = order[q];
    row[q] = sets.row[p];
    time[q] = sets.time[p];
    event[q] = sets.event[p];
    tieSize[q] = sets.tieSize[p];
    eta[q] = ETA[p];
    std::copy(sets.z(p), sets.z(p) + P, z.begin() + static_cast<std::ptrdiff_t>(q) * P);
  }
  std::copy(row.begin(), row.end(), sets.row.begin() + from);
  std::copy(time.begin(), time.end(), sets.time.begin() + from);
  std::copy(event.begin(), event.end(), sets.event.begin() + from);
  std::copy(tieSize.begin(), tieSize.end(), sets.tieSize.begin() + from);
  std::copy(eta.begin(), eta.end(), ETA.begin() + from);
  std::copy(z.begin(), z.end(), sets.Z.begin() + static_cast<std::ptrdiff_t>(from) * P);
}

// Splits stratum s at the first dominated tie group, if any; returns true
// when it did. LATER is work space.
bool splitStratum(CoxRiskSets& sets,
                  std::vector<double>& ETA,
                  int s,
                  double logRatio,
                  std::vector<double>& laterEvents) {
  const int begin = sets.stratumStart[s];
  const int end = sets.stratumStart[s + 1];
  // No split is possible when the linear predictors of the stratum span at
  // most log(RATIO), which is the rule while the coefficients are moderate.
  double smallest = std::numeric_limits<double>::infinity();
  double largestOverall = -std::numeric_limits<double>::infinity();
  for (int p = begin; p < end; ++p) {
    smallest = std::min(smallest, ETA[p]);
    largestOverall = std::max(largestOverall, ETA[p]);
  }
  if (largestOverall - smallest <= logRatio) return false;
  constexpr double kNone = std::numeric_limits<double>::infinity();
  // laterEvents[p - begin]: the smallest eta of the events at positions
  // p and after.
  laterEvents.assign(end - begin + 1, kNone);
  for (int p = end - 1; p >= begin; --p) {
    const double own = sets.event[p] != 0 ? ETA[p] : kNone;
    laterEvents[p - begin] = std::min(own, laterEvents[p + 1 - begin]);
  }
  double largest = -std::numeric_limits<double>::infinity();
  for (int p = begin; p < end; ++p) {
    largest = std::max(largest, ETA[p]);
    if (sets.tieSize[p] == 0 || p + 1 == end) continue;
    const double smallestLater = laterEvents[p + 1 - begin];
    if (smallestLater == kNone) return false;
    const double bound = logRatio + largest;
    if (!(smallestLater > bound)) continue;
    std::vector<bool> stay(end - p - 1);
    int stayCount = 0;
    for (int q = p + 1; q < end; ++q) {
      stay[q - p - 1] = sets.event[q] == 0 && ETA[q] < bound;
      stayCount += stay[q - p - 1] ? 1 : 0;
    }
    partitionTail(sets, ETA, p + 1, end, stay);
    const int label = *std::max_element(sets.stratumLabel.begin(), sets.stratumLabel.end()) + 1;
    sets.stratumStart.insert(sets.stratumStart.begin() + s + 1, p + 1 + stayCount);
    sets.stratumLabel.insert(sets.stratumLabel.begin() + s + 1, label);
    return true;
  }
  return false;
}

}  // namespace

int splitDominantGroups(CoxRiskSets& sets,
                        std::vector<double>& ETA,
                        double RATIO,
                        std::vector<double>& WORK) {
  // log(0) is -infinity: every later event then counts as dominating.
  const double logRatio = std::log(RATIO);
  int formed = 0;
  // A stratum formed by a split is the next one, and is walked in turn.
  for (int s = 0; s < sets.strata(); ++s) {
    if (splitStratum(sets, ETA, s, logRatio, WORK)) ++formed;
  }
  return formed;
}

void correctForAdditionalStrata(const CoxRiskSets& sets,
                                const double* BETA,
                                double* CORRECTED,
                                bool* DROPPED) {
  const int P = sets.P;
  const int N = sets.N;
  if (P == 0) return;
  std::vector<double> within(static_cast<std::size_t>(P) * P, 0.0);
  std::vector<double> deviation(P);
  std::vector<double> stratumMean(P);
  const ColMajor<double> w(within.data(), P);
  for (int s = 0; s < sets.strata(); ++s) {
    const int begin = sets.stratumStart[s];
    const int end = sets.stratumStart[s + 1];
    std::fill(stratumMean.begin(), stratumMean.end(), 0.0);
    for (int p = begin; p < end; ++p) {
      for (int j = 0; j < P; ++j) stratumMean[j] += sets.z(p)[j];
    }
    for (int j = 0; j < P; ++j) stratumMean[j] /= end - begin;
    for (int p = begin; p < end; ++p) {
      for (int j = 0; j < P; ++j) deviation[j] = sets.z(p)[j] - stratumMean[j];
      for (int k = 1; k <= P; ++k) {
        for (int j = k; j <= P; ++j) w(j, k) += deviation[j - 1] * deviation[k - 1];
      }
    }
  }
  for (int k = 1; k <= P; ++k) {
    for (int j = k + 1; j <= P; ++j) w(k, j) = w(j, k);
  }
  // The right-hand side: the cross products of the deviations with those of
  // beta' z, which are W beta.
  for (int j = 1; j <= P; ++j) {
    double sum = 0.0;
    for (int k = 1; k <= P; ++k) sum += w(j, k) * BETA[k - 1];
    CORRECTED[j - 1] = sum;
  }
  // The variance of each column over all rows (the columns are centred).
  std::vector<double> variance(P, 0.0);
  for (int p = 0; p < N; ++p) {
    for (int j = 0; j < P; ++j) variance[j] += sets.z(p)[j] * sets.z(p)[j];
  }
  for (int j = 0; j < P; ++j) variance[j] /= N - 1;
  factorSemidefinite(P,
                     within.data(),
                     P,
                     variance.data(),
                     kNegligibleWithinStrata * kNegligibleWithinStrata,
                     within.data(),
                     DROPPED);
  solveSemidefinite(P, within.data(), P, DROPPED, CORRECTED);
}

}  // namespace pctdiff
