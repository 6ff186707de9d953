#include "engine/null_tests.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "engine/exact_intervals.h"

namespace pctdiff {

namespace {

bool accepts(double W, double crit) {
  return std::isfinite(W) && W <= crit;
}

// The acceptance of both levels, and whether W(delta0) is beyond the
// search's ceiling (not known exactly).
NullTest acceptance(const NullStatistic& statistic, const CriticalValues& critical) {
  NullTest test;
  test.accepted95 = accepts(statistic.W, critical.crit95);
  test.accepted90 = accepts(statistic.W, critical.crit90);
  test.upperBound = std::isinf(statistic.W) && std::isfinite(statistic.ceiling);
  return test;
}

}  // namespace

NullTest testNullDifference(const NullStatistic& statistic, const CriticalValues& critical) {
  NullTest test = acceptance(statistic, critical);
  const double W = test.upperBound ? statistic.ceiling : statistic.W;
  double p = std::isinf(W) ? 0.0 : std::erfc(std::sqrt(W / 2.0));
  for (const auto& [accepted, level] :
       {std::pair{test.accepted90, kRejectionLevel90}, {test.accepted95, kRejectionLevel95}}) {
    p = accepted ? std::max(p, level) : std::min(p, std::nextafter(level, 0.0));
  }
  test.pValue = p;
  return test;
}

namespace {

// One side's count of replicates at or above the study's statistic, and
// whether it is a bound (the statistic beyond a finite ceiling).
struct SideShare {
  std::ptrdiff_t count = 0;
  bool bound = false;
};

SideShare sideShare(double W, double ceiling, const std::vector<double>& replicates) {
  if (std::isinf(W)) {
    if (std::isinf(ceiling)) return {};
    // At most the replicates beyond the same ceiling lie at or above W.
    const auto beyond =
        replicates.end() - std::upper_bound(replicates.begin(), replicates.end(), ceiling);
    return {beyond, beyond > 0};
  }
  return {replicates.end() - std::lower_bound(replicates.begin(), replicates.end(), W), false};
}

// Whether one limit sought with `crit` excludes delta0, its side's
// statistic being W: above crit, where crit is finite; with an infinite
// critical value only a W that no pair reaches at all.
bool excludes(double W, double ceiling, double crit) {
  if (std::isinf(crit)) return std::isinf(W) && std::isinf(ceiling);
  return !(W <= crit);
}

}  // namespace

NullTest balancedNullDifference(const SidedNullStatistic& statistic,
                                const LimitCriticalValues& limits,
                                const std::vector<double>& lower,
                                const std::vector<double>& upper) {
  NullTest test;
  const SideShare below = sideShare(statistic.below, statistic.ceiling, lower);
  const SideShare above = sideShare(statistic.above, statistic.ceiling, upper);
  const std::ptrdiff_t count = std::min(below.count, above.count);
  // 2 (m / n) is exact doubling, so it is at most alpha exactly when m / n
  // is at most alpha / 2; that (n - m) / n reaches 1 - alpha / 2 exactly
  // then, in double precision, is checked for every n up to the largest
  // bootstrap in the tests.
  test.pValue =
      std::min(1.0, 2.0 * (static_cast<double>(count) / static_cast<double>(lower.size())));
  const auto accepted = [&](double lowerCrit, double upperCrit) {
    return !excludes(statistic.below, statistic.ceiling, lowerCrit) &&
           !excludes(statistic.above, statistic.ceiling, upperCrit);
  };
  test.accepted95 = accepted(limits.lower95, limits.upper95);
  test.accepted90 = accepted(limits.lower90, limits.upper90);
  test.upperBound =
      count > 0 && ((below.bound && below.count > 0) || (above.bound && above.count > 0));
  return test;
}

NullTest conditionalNullTest(const AdjustedStudy& study,
                             const double* z,
                             double p,
                             CurveForm form,
                             double delta0,
                             const CriticalValues& critical,
                             const CalibratedAnswer* calibrated) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  if (calibrated != nullptr && !calibrated->lowerStatistics.empty()) {
    const SidedStatistics made = sidedStatisticsAt(study, z, p, form, delta0);
    return balancedNullDifference({made.below, made.above, kInfinity},
                                  calibrated->limits,
                                  calibrated->lowerStatistics,
                                  calibrated->upperStatistics);
  }
  return testNullDifference({smallestStatisticAt(study, z, p, form, delta0), kInfinity}, critical);
}

OpenSides openSides(const AdjustedStudy& study, double lower, double upper) {
  const std::vector<double>& tau1 = study.group(1).tau;
  const std::vector<double>& tau2 = study.group(2).tau;
  if (tau1.empty() || tau2.empty()) return {};
  return {lower <= tau1.front() - tau2.back(), upper >= tau1.back() - tau2.front()};
}

}  // namespace pctdiff
