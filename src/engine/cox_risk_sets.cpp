// The processing order and the centred, row-contiguous covariates of the
// double-precision fit.
#include "engine/cox_risk_sets.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// Censored rows come first at equal times and equal rows keep the
// caller's order.
using OrderKey = RiskSetOrderKey;

bool keyBefore(const OrderKey& a, const OrderKey& b) {
  return a.time != b.time ? a.time < b.time : a.eventAndRow < b.eventAndRow;
}

// An integer that orders as -t does (t finite; -0 and +0 alike).
std::uint64_t descendingTimeKey(double t) {
  const auto bits = std::bit_cast<std::uint64_t>(t + 0.0);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  const std::uint64_t ascending = (bits & kSign) != 0 ? ~bits : bits | kSign;
  return ~ascending;
}

// The time that descendingTimeKey turned into KEY.
double timeOfKey(std::uint64_t key) {
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  const std::uint64_t ascending = ~key;
  return std::bit_cast<double>((ascending & kSign) != 0 ? ascending & ~kSign : ~ascending);
}

// The distinct stratum values ascending, and the 0-based stratum of each
// row. Values spanning less than N are counted in a table (NUMBER), others
// sorted.
void numberStrata(const CoxData& data,
                  std::vector<int>& index,
                  std::vector<int>& labels,
                  std::vector<int>& number) {
  const int N = data.N;
  const auto [low, high] = std::minmax_element(data.stratum, data.stratum + N);
  const long long span = static_cast<long long>(*high) - *low + 1;
  labels.clear();
  index.resize(N);
  if (span <= N) {
    number.assign(span, -1);
    for (int i = 0; i < N; ++i) number[data.stratum[i] - *low] = 0;
    for (long long v = 0; v < span; ++v) {
      if (number[v] < 0) continue;
      number[v] = static_cast<int>(labels.size());
      labels.push_back(static_cast<int>(v + *low));
    }
    for (int i = 0; i < N; ++i) index[i] = number[data.stratum[i] - *low];
  } else {
    labels.assign(data.stratum, data.stratum + N);
    std::sort(labels.begin(), labels.end());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    for (int i = 0; i < N; ++i) {
      index[i] = static_cast<int>(std::lower_bound(labels.begin(), labels.end(), data.stratum[i]) -
                                  labels.begin());
    }
  }
}

// Rows ahead whose covariates are fetched while a row is copied.
constexpr int kPrefetchDistance = 16;

}  // namespace

CoxRiskSets makeRiskSets(const CoxData& data) {
  CoxRiskSets sets;
  RiskSetsWork work;
  makeRiskSets(data, sets, work);
  return sets;
}

void makeRiskSets(const CoxData& data, CoxRiskSets& sets, RiskSetsWork& work) {
  const int N = data.N;
  sets.efron = false;
  const int NEF = data.NEF;
  sets.N = N;
  sets.P = NEF;
  const ColMajor<const double> x(data.X, data.LDX);

  // The strata in ascending order, each a contiguous block of rows (in the
  // caller's order at first), then each block sorted by time.
  std::vector<int>& stratumOfRow = work.stratumOfRow;
  numberStrata(data, stratumOfRow, sets.stratumLabel, work.number);
  const int S = sets.strata();
  sets.stratumStart.assign(S + 1, 0);
  for (int i = 0; i < N; ++i) ++sets.stratumStart[stratumOfRow[i] + 1];
  for (int s = 0; s < S; ++s) sets.stratumStart[s + 1] += sets.stratumStart[s];
  std::vector<OrderKey>& keys = work.keys;
  keys.resize(N);
  {
    std::vector<int>& next = work.next;
    next.assign(sets.stratumStart.begin(), sets.stratumStart.end() - 1);
    for (int i = 0; i < N; ++i) {
      const auto eventAndRow =
          (static_cast<std::uint32_t>(data.event[i]) << 31) | static_cast<std::uint32_t>(i);
      keys[next[stratumOfRow[i]]++] = OrderKey{descendingTimeKey(data.time[i]), eventAndRow};
    }
  }
  for (int s = 0; s < S; ++s) {
    std::sort(
        keys.begin() + sets.stratumStart[s], keys.begin() + sets.stratumStart[s + 1], keyBefore);
  }

  sets.row.resize(N);
  sets.time.resize(N);
  sets.event.resize(N);
  sets.tieSize.assign(N, 0);
  constexpr std::uint32_t kRowBits = (std::uint32_t{1} << 31) - 1;
  for (int p = 0; p < N; ++p) {
    sets.row[p] = static_cast<int>(keys[p].eventAndRow & kRowBits);
    sets.time[p] = timeOfKey(keys[p].time);
    sets.event[p] = static_cast<unsigned char>(keys[p].eventAndRow >> 31);
  }
  sets.weight.clear();
  if (data.weight != nullptr) {
    sets.weight.resize(N);
    for (int p = 0; p < N; ++p) sets.weight[p] = data.weight[sets.row[p]];
  }

  // Tie groups: runs of events with equal time within a stratum (censored
  // rows of that time come before the run).
  for (int s = 0; s < sets.strata(); ++s) {
    const int end = sets.stratumStart[s + 1];
    int p = sets.stratumStart[s];
    while (p < end) {
      if (sets.event[p] == 0) {
        ++p;
        continue;
      }
      int last = p;
      while (last + 1 < end && sets.event[last + 1] != 0 && sets.time[last + 1] == sets.time[p]) {
        ++last;
      }
      sets.tieSize[last] = last - p + 1;
      p = last + 1;
    }
  }

  sets.means.assign(NEF, 0.0);
  sets.covariate.resize(NEF);
  sets.spread.assign(NEF, 0.0);
  sets.eventSum.assign(NEF, 0.0);
  sets.Z.resize(static_cast<std::size_t>(N) * NEF);
  for (int j = 1; j <= NEF && data.weight != nullptr; ++j) {
    // The weighted mean, corrected once as below.
    double total = 0.0;
    double sum = 0.0;
    for (int i = 1; i <= N; ++i) {
      total += data.weight[i - 1];
      sum += data.weight[i - 1] * x(i, j);
    }
    double mean = sum / total;
    double deviations = 0.0;
    for (int i = 1; i <= N; ++i) deviations += data.weight[i - 1] * (x(i, j) - mean);
    sets.means[j - 1] = mean + deviations / total;
    sets.covariate[j - 1] = j - 1;
  }
  for (int j = 1; j <= NEF && data.weight == nullptr; ++j) {
    // The mean, corrected once by the mean of the deviations from it, which
    // recovers the digits a large common offset takes from the plain sum.
    double sum = 0.0;
    for (int i = 1; i <= N; ++i) sum += x(i, j);
    double mean = sum / N;
    double deviations = 0.0;
    for (int i = 1; i <= N; ++i) deviations += x(i, j) - mean;
    mean += deviations / N;
    sets.means[j - 1] = mean;
    sets.covariate[j - 1] = j - 1;
  }
  // Position by position, each row's centred values written together; the
  // scattered reads of the rows are fetched ahead.
  std::vector<double>& squares = work.squares;
  squares.assign(NEF, 0.0);
  for (int p = 0; p < N; ++p) {
    if (p + kPrefetchDistance < N) {
      const double* ahead = data.X + sets.row[p + kPrefetchDistance];
      for (int j = 0; j < NEF; ++j)
        __builtin_prefetch(ahead + static_cast<std::size_t>(j) * data.LDX);
    }
    double* z = sets.Z.data() + static_cast<std::size_t>(p) * NEF;
    const double* source = data.X + sets.row[p];
    for (int j = 0; j < NEF; ++j) {
      const double centred = source[static_cast<std::size_t>(j) * data.LDX] - sets.means[j];
      z[j] = centred;
      squares[j] += centred * centred;
      if (sets.event[p] != 0) sets.eventSum[j] += sets.weightAt(p) * centred;
    }
  }
  for (int j = 0; j < NEF; ++j) sets.spread[j] = std::sqrt(squares[j] / N);
}

namespace {

// The last position of stratum s that holds an event, or -1 when it has
// none: the rows from the stratum's start up to it are those at risk at
// one of its events.
int lastEventPosition(const CoxRiskSets& sets, int s) {
  for (int p = sets.stratumStart[s + 1] - 1; p >= sets.stratumStart[s]; --p) {
    if (sets.event[p] != 0) return p;
  }
  return -1;
}

}  // namespace

bool variesWithinRiskSets(const CoxRiskSets& sets, int j) {
  for (int s = 0; s < sets.strata(); ++s) {
    const int lastEvent = lastEventPosition(sets, s);
    if (lastEvent < 0) continue;
    const double first = sets.z(sets.stratumStart[s])[j];
    for (int p = sets.stratumStart[s] + 1; p <= lastEvent; ++p) {
      if (sets.z(p)[j] != first) return true;
    }
  }
  return false;
}

double rangeWithinRiskSets(const CoxRiskSets& sets, int j) {
  double range = 0.0;
  for (int s = 0; s < sets.strata(); ++s) {
    const int lastEvent = lastEventPosition(sets, s);
    if (lastEvent < 0) continue;
    double low = sets.z(sets.stratumStart[s])[j];
    double high = low;
    for (int p = sets.stratumStart[s] + 1; p <= lastEvent; ++p) {
      low = std::min(low, sets.z(p)[j]);
      high = std::max(high, sets.z(p)[j]);
    }
    range = std::max(range, high - low);
  }
  return range;
}

void keepColumns(CoxRiskSets& sets, const std::vector<int>& kept) {
  const int P = sets.P;
  const int K = static_cast<int>(kept.size());
  // Moving forward in place: every destination lies at or before its source.
  for (int p = 0; p < sets.N; ++p) {
    const double* source = sets.Z.data() + static_cast<std::size_t>(p) * P;
    double* target = sets.Z.data() + static_cast<std::size_t>(p) * K;
    for (int k = 0; k < K; ++k) target[k] = source[kept[k]];
  }
  sets.Z.resize(static_cast<std::size_t>(sets.N) * K);
  // In place as well: kept ascends, so kept[k] >= k.
  for (int k = 0; k < K; ++k) {
    sets.covariate[k] = sets.covariate[kept[k]];
    sets.spread[k] = sets.spread[kept[k]];
    sets.eventSum[k] = sets.eventSum[kept[k]];
  }
  sets.covariate.resize(K);
  sets.spread.resize(K);
  sets.eventSum.resize(K);
  sets.P = K;
}

}  // namespace pctdiff
