#include "engine/null_tests.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

NullTest calibratedNullDifference(const NullStatistic& statistic,
                                  const CriticalValues& critical,
                                  const std::vector<double>& replicates) {
  NullTest test = acceptance(statistic, critical);
  if (std::isinf(statistic.W) && !test.upperBound) {
    test.pValue = 0.0;
    return test;
  }
  // Beyond the ceiling the replicates at or above W(delta0) are at most
  // those recorded as +infinity (beyond the same ceiling).
  const auto atOrAbove =
      replicates.end() - std::lower_bound(replicates.begin(), replicates.end(), statistic.W);
  test.pValue = static_cast<double>(atOrAbove) / static_cast<double>(replicates.size());
  test.upperBound = test.upperBound && atOrAbove > 0;
  return test;
}

OpenSides openSides(const AdjustedStudy& study, double lower, double upper) {
  const std::vector<double>& tau1 = study.group(1).tau;
  const std::vector<double>& tau2 = study.group(2).tau;
  if (tau1.empty() || tau2.empty()) return {};
  return {lower <= tau1.front() - tau2.back(), upper >= tau1.back() - tau2.front()};
}

}  // namespace pctdiff
