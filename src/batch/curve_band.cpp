/*
 * Computes pointwise bands around survival curves and evaluates a marginal curve at chosen times.
 * The bands come from the values and standard errors alone, one step at a time, while
 * marginalCurveAt spreads its times over threads and returns a curve that logBand accepts.
 */
#include "batch/curve_band.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/parallel_tasks.h"

namespace pctdiff {

CurveBand logBand(const AdjustedCurve& curve) {
  return logBand(curve.survival, curve.se);
}

// Needs a standard error for each survival value; both limits get one entry per step, NaN
// included, so positions match the curve's.
CurveBand logBand(const std::vector<double>& survivals, const std::vector<double>& ses) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CurveBand band;
  band.lower.reserve(survivals.size());
  band.upper.reserve(survivals.size());
  for (std::size_t i = 0; i < survivals.size(); ++i) {
    const double survival = survivals[i];
    const double se = ses[i];
    // Written as a negated comparison so that a NaN survival is caught too.
    if (!(survival > 0.0) || !std::isfinite(se)) {
      band.lower.push_back(nan);
      band.upper.push_back(nan);
      continue;
    }
    // With S = 0.5 and se = 0.05 the spread is exp(0.196), about 1.217, and the band runs from
    // 0.411 to 0.608. With S = 0.95 the upper limit would be about 1.05 and is clipped to 1.
    const double spread = std::exp(kBandQuantile * se / survival);
    band.lower.push_back(std::clamp(survival / spread, 0.0, 1.0));
    band.upper.push_back(std::clamp(survival * spread, 0.0, 1.0));
  }
  return band;
}

AdjustedCurve marginalCurveAt(const AdjustedStudy& study,
                              const MarginalTarget& target,
                              int group,
                              CurveForm form,
                              std::vector<double> times,
                              int threads) {
  AdjustedCurve curve;
  curve.survival.resize(times.size());
  curve.se.resize(times.size());
  // Both vectors have their full size beforehand and each task writes only its own position, so
  // the tasks need no lock and their order does not matter.
  runParallelTasks(static_cast<std::int64_t>(times.size()), threads, [&](std::int64_t task, int) {
    const auto at = static_cast<std::size_t>(task);
    const MarginalPoints point = marginalCurve(study, target, group, form, {times[at]});
    curve.survival[at] = point.survival[0];
    curve.se[at] = point.se[0];
  });
  // Moved last, because the tasks read times by reference.
  curve.time = std::move(times);
  return curve;
}

}  // namespace pctdiff
