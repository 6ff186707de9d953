#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <vector>

#include "engine/critical_values.h"
#include "engine/exact_intervals.h"

namespace pctdiff {

// The search for the limits over the pairs of steps, written once for the
// conditional and the marginal queries: each gives its candidate steps
// (those whose own statistic is within the larger critical value) and the
// statistic of a pair of them; the ranges of the pairs and the rule for
// the limits are those of adjusted_study.h.

// The larger of two critical values; NaN accepts nothing (-infinity).
inline double largerCriticalValue(double crit95, double crit90) {
  double bound = -std::numeric_limits<double>::infinity();
  for (const double crit : {crit95, crit90}) {
    if (crit >= bound) bound = crit;
  }
  return bound;
}

// The largest of the four critical values; NaN accepts nothing.
inline double largestCriticalValue(const LimitCriticalValues& crit) {
  return largerCriticalValue(largerCriticalValue(crit.lower95, crit.upper95),
                             largerCriticalValue(crit.lower90, crit.upper90));
}

// The accepted pairs of one level: the smallest lower end of the pairs
// accepted with the lower limit's critical value, and the largest upper end
// of those accepted with the upper limit's. With one critical value for
// both, the smallest lower and largest upper end of the accepted pairs.
struct AcceptedRanges {
  double lowerCrit = 0.0;
  double upperCrit = 0.0;
  bool lowerFound = false;
  bool upperFound = false;
  double lower = 0.0;
  double upper = 0.0;

  void add(double T, const PairRange& range) {
    if (accepts(T, lowerCrit) && (!lowerFound || range.lower < lower)) {
      lowerFound = true;
      lower = range.lower;
    }
    if (accepts(T, upperCrit) && (!upperFound || range.upper > upper)) {
      upperFound = true;
      upper = range.upper;
    }
  }

  // Whether a pair whose statistic is at least `atLeast` could move the
  // lower (upper) limit with a range that ends at `end`.
  bool mayLower(double atLeast, double end) const {
    return atLeast <= lowerCrit && (!lowerFound || end < lower);
  }
  bool mayRaise(double atLeast, double end) const {
    return atLeast <= upperCrit && (!upperFound || end > upper);
  }

  // The interval, found when both limits are.
  AdjustedInterval interval() const {
    if (!lowerFound || !upperFound) return {};
    return {true, lower, upper};
  }
};

// The accepted set of one level as an interval: none when it is a single
// difference (AdjustedInterval).
inline AdjustedInterval withoutSinglePoint(AdjustedInterval interval) {
  if (interval.found && !(interval.lower < interval.upper)) {
    interval.found = false;
    interval.singlePoint = true;
  }
  return interval;
}

// The 95% and 90% intervals from the candidate steps of group 1 (step
// numbers steps1, ascending, with their own statistics own1) and of group 2
// (steps2, own2), with STATISTIC(a, b) the T of the pair of entries a of
// group 1 and b of group 2. tau1(1..KE1), tau2(1..KE2) are the event
// times. Each limit is sought with its own critical value (CRIT); with
// equal values on both sides the limits are those of one value.
template <class Statistic>
DifferenceLimits searchLimits(const double* tau1,
                              int KE1,
                              const double* tau2,
                              int KE2,
                              const std::vector<int>& steps1,
                              const std::vector<double>& own1,
                              const std::vector<int>& steps2,
                              const std::vector<double>& own2,
                              const Statistic& statistic,
                              const LimitCriticalValues& crit) {
  DifferenceLimits limits;
  AcceptedRanges level95{crit.lower95, crit.upper95};
  AcceptedRanges level90{crit.lower90, crit.upper90};
  const auto visit = [&](std::size_t a, std::size_t b, const PairRange& range) {
    const double atLeast = std::max(own1[a], own2[b]);
    if (!level95.mayLower(atLeast, range.lower) && !level95.mayRaise(atLeast, range.upper) &&
        !level90.mayLower(atLeast, range.lower) && !level90.mayRaise(atLeast, range.upper)) {
      return;
    }
    const double T = statistic(a, b);
    level95.add(T, range);
    level90.add(T, range);
  };
  // For one step of group 1, the upper ends of the ranges fall as group 2's
  // step rises, and so do the lower ends. So the pairs that can still raise
  // an upper limit come first, those that can still lower a lower limit
  // last: each scan from its end stops at the first pair that can move
  // neither limit at any level, and the pairs between the two are passed
  // over. A level that cannot accept this step of group 1 does not hold a
  // scan up.
  const std::size_t n2 = steps2.size();
  for (std::size_t a = 0; a < steps1.size(); ++a) {
    const double own = own1[a];
    std::size_t b = 0;
    for (; b < n2; ++b) {
      const PairRange range = pairRange(tau1, KE1, tau2, KE2, steps1[a], steps2[b]);
      if (!level95.mayRaise(own, range.upper) && !level90.mayRaise(own, range.upper)) break;
      if (!range.empty) visit(a, b, range);
    }
    for (std::size_t c = n2; c > b; --c) {
      const PairRange range = pairRange(tau1, KE1, tau2, KE2, steps1[a], steps2[c - 1]);
      if (!level95.mayLower(own, range.lower) && !level90.mayLower(own, range.lower)) break;
      if (!range.empty) visit(a, c - 1, range);
    }
  }
  limits.ci95 = withoutSinglePoint(level95.interval());
  limits.ci90 = withoutSinglePoint(level90.interval());
  return limits;
}

// The pairs (i, j) (1-based steps) that cover the candidate difference
// delta, as CONSIDER(i, j): for each event time of either group, the pair
// it is paired into (adjusted_study.h), found by one merge of the event
// times tau1(1..KE1) and tau2(1..KE2). A pair can be named twice.
template <class Consider>
void forEachCoveringPair(const double* tau1,
                         int KE1,
                         const double* tau2,
                         int KE2,
                         double delta,
                         const Consider& consider) {
  // Event time tau2(j) is paired with group 1's step i when D(i, j) <= delta
  // < D(i+1, j), the last step when delta = D(KE1, j). The largest i with
  // D(i, j) <= delta does not decrease with j.
  int i = 0;
  for (int j = 1; j <= KE2; ++j) {
    while (i < KE1 && tau1[i] - tau2[j - 1] <= delta) ++i;
    if (i >= 1 && (i < KE1 || tau1[KE1 - 1] - tau2[j - 1] == delta)) consider(i, j);
  }
  // Event time tau1(i) is paired with group 2's step j when D(i, j+1) <
  // delta <= D(i, j), the last step when delta = D(i, KE2). The largest j
  // with D(i, j) >= delta does not decrease with i.
  int j = 0;
  for (int step = 1; step <= KE1; ++step) {
    while (j < KE2 && tau1[step - 1] - tau2[j] >= delta) ++j;
    if (j >= 1 && (j < KE2 || tau1[step - 1] - tau2[KE2 - 1] == delta)) consider(step, j);
  }
}

// Lowers s.below and s.above (SidedStatistics) to the smallest T of the
// pairs of the candidate steps (steps1 with their own statistics own1,
// steps2 with own2, in any order) whose range's lower end is at most delta
// (below) or whose upper end is at least delta (above); STATISTIC(a, b) is
// the T of entries a and b, NaN or infinite when left out. The ranges are
// pairRangeWithEnds's with the steps' ends END1 and END2. T is at least
// the larger own statistic of its pair, so the steps are taken in rising
// order of their own statistics and a pair is passed over when that bound
// is not below the value it could lower: from the covering pairs' value,
// only the steps near the level are paired.
// ORDER1 and ORDER2 are work space for the steps' orders (their storage is
// reused).
template <class Statistic>
void lowerSidedStatistics(const double* tau1,
                          int KE1,
                          const double* tau2,
                          int KE2,
                          const std::vector<int>& steps1,
                          const std::vector<double>& own1,
                          const std::vector<int>& steps2,
                          const std::vector<double>& own2,
                          const Statistic& statistic,
                          const double* end1,
                          const double* end2,
                          double delta,
                          SidedStatistics& s,
                          std::vector<std::size_t>& order1,
                          std::vector<std::size_t>& order2) {
  // The finite own statistics in rising order, equal ones by entry: a
  // stable order without the buffer a stable sort would allocate.
  const auto rising = [](const std::vector<double>& own, std::vector<std::size_t>& order) {
    order.clear();
    for (std::size_t k = 0; k < own.size(); ++k) {
      if (std::isfinite(own[k])) order.push_back(k);
    }
    std::sort(order.begin(), order.end(), [&own](std::size_t a, std::size_t b) {
      return own[a] < own[b] || (own[a] == own[b] && a < b);
    });
  };
  rising(own1, order1);
  rising(own2, order2);
  for (const std::size_t a : order1) {
    if (!(own1[a] < std::max(s.below, s.above))) break;
    for (const std::size_t b : order2) {
      const double bound = std::max(own1[a], own2[b]);
      const bool mayBelow = bound < s.below;
      const bool mayAbove = bound < s.above;
      if (!mayBelow && !mayAbove) break;
      const PairRange range =
          pairRangeWithEnds(tau1, KE1, end1, tau2, KE2, end2, steps1[a], steps2[b]);
      if (range.empty) continue;
      const bool below = mayBelow && range.lower <= delta;
      const bool above = mayAbove && range.upper >= delta;
      if (!below && !above) continue;
      const double T = statistic(a, b);
      if (!std::isfinite(T)) continue;
      if (below) s.below = std::min(s.below, T);
      if (above) s.above = std::min(s.above, T);
    }
  }
}

}  // namespace pctdiff
