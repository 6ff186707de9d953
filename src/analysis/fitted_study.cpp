/*
 * Turns a loaded and fitted study into the data that queries share and that depend on neither the
 * covariates nor the level. Each group is handled alone: its rows are copied and sorted,
 * predictors and weights follow the sorted rows, and one pass over the risk sets fills arrays over
 * the distinct times. Those arrays are then cut down to the event times, from which the means, the
 * hazard and the baseline variance are formed in turn, each needing the results before it.
 */
#include "analysis/fitted_study.h"

#include <algorithm>

#include "analysis/group_summaries.h"
#include "analysis/risk_sets.h"
#include "analysis/survival_curve.h"
#include "analysis/survival_variance.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// Sorts the group's rows and forms its event-time summaries: the linear
// predictors, one walk over the risk sets at the distinct times for the
// event counts and the sums, the event times kept, then the means, the
// hazard and the baseline variance.
FittedGroup fitGroup(int n, int ncol, int nef, const float* A, const float* beta) {
  FittedGroup group;
  group.n = n;
  // RANK reads row 1 without a test, so an empty group has to leave before it.
  if (n <= 0) return group;
  const auto rows = static_cast<std::size_t>(n);
  group.rows.assign(A, A + rows * static_cast<std::size_t>(ncol));
  // The predictors below are stored by row position, so sorting after them would pair each eta
  // with another row.
  SORT(n, ncol, group.rows.data());
  group.eta.assign(rows, 0.0f);
  rowPredictors(n, nef, group.rows.data(), n, beta, group.eta.data());

  std::vector<float> distinct(rows);
  int K = 0;
  RANK(n, ncol, 1, group.rows.data(), distinct.data(), K);
  const auto times = static_cast<std::size_t>(K);
  // With nef = 0 the arrays still get one column, which keeps them from having zero width.
  const int columns = std::max(nef, 1);
  std::vector<float> events(times);
  std::vector<float> riskSums(times);
  std::vector<float> weightedSums(times * static_cast<std::size_t>(columns));
  const std::vector<double> weights = riskWeights(n, group.eta.data());
  // K serves twice: as the number of times and as the leading dimension of weightedSums.
  riskSetSums(n,
              nef,
              group.rows.data(),
              n,
              weights.data(),
              K,
              distinct.data(),
              events.data(),
              riskSums.data(),
              weightedSums.data(),
              K);

  // Only the times with an event are kept.
  ColMajor<const float> weightedSum(weightedSums.data(), K);
  // Holds indices counted from 1 into the distinct times. With events 0, 2, 1 it becomes 2, 3, so
  // KE = 2 and tau(1) is the second distinct time.
  std::vector<int> kept;
  for (int i = 1; i <= K; ++i) {
    if (events[static_cast<std::size_t>(i - 1)] != 0.0f) kept.push_back(i);
  }
  const int KE = static_cast<int>(kept.size());
  group.KE = KE;
  const auto eventTimes = static_cast<std::size_t>(KE);
  group.tau.resize(eventTimes);
  group.d.resize(eventTimes);
  group.s0.resize(eventTimes);
  std::vector<float> keptSums(eventTimes * static_cast<std::size_t>(columns));
  // KE is 0 when no row has an event; the leading dimension then stays at 1.
  ColMajor<float> keptSum(keptSums.data(), std::max(KE, 1));
  for (int i = 1; i <= KE; ++i) {
    const int source = kept[static_cast<std::size_t>(i - 1)];
    group.tau[static_cast<std::size_t>(i - 1)] = distinct[static_cast<std::size_t>(source - 1)];
    group.d[static_cast<std::size_t>(i - 1)] = events[static_cast<std::size_t>(source - 1)];
    group.s0[static_cast<std::size_t>(i - 1)] = riskSums[static_cast<std::size_t>(source - 1)];
    for (int k = 1; k <= nef; ++k) keptSum(i, k) = weightedSum(source, k);
  }
  group.e.assign(eventTimes * static_cast<std::size_t>(columns), 0.0f);
  riskSetMeans(
      KE, nef, group.s0.data(), keptSums.data(), std::max(KE, 1), group.e.data(), std::max(KE, 1));
  group.h.resize(eventTimes);
  group.H.resize(eventTimes);
  baselineHazard(KE, group.d.data(), group.s0.data(), group.h.data(), group.H.data());
  group.dH.resize(eventTimes);
  group.VA.resize(eventTimes);
  baselineVariance(KE, group.H.data(), group.s0.data(), group.dH.data(), group.VA.data());
  return group;
}

}  // namespace

FittedStudy makeFittedStudy(const Study& study) {
  FittedStudy fitted;
  fitted.nobs1_ = study.nobs1;
  fitted.nobs2_ = study.nobs2;
  fitted.nef_ = study.nef;
  fitted.beta_ = study.beta;
  fitted.cov_ = study.cov;
  const auto cells =
      static_cast<std::size_t>(fitted.ldcov()) * static_cast<std::size_t>(fitted.ldcov());
  // Missing covariance cells are filled with zeros up to the full square that ldcov() describes.
  if (fitted.cov_.size() < cells) fitted.cov_.resize(cells, 0.0f);
  if (fitted.beta_.empty()) fitted.beta_.assign(1, 0.0f);
  fitted.group1_ =
      fitGroup(study.nobs1, study.ncol, study.nef, study.group1.data(), study.beta.data());
  fitted.group2_ =
      fitGroup(study.nobs2, study.ncol, study.nef, study.group2.data(), study.beta.data());
  return fitted;
}

}  // namespace pctdiff
