#pragma once

#include <vector>

#include "engine/adjusted_study.h"
#include "engine/marginal_curve.h"

namespace pctdiff {

// A curve's values where it is drawn or tabled: its pointwise band, and a
// marginal curve's values at given times.

// The normal quantile of the pointwise 95 % bands of the curves, z(0.975).
inline constexpr double kBandQuantile = 1.959963984540054;

// The pointwise 95 % band of a curve on its steps, on the log scale that
// survival software uses by default: S exp(-z se / S) to S exp(z se / S)
// with z = kBandQuantile, clipped to [0, 1]. A step with S = 0 or a
// standard error that is not a finite number has no band (NaN limits).
struct CurveBand {
  std::vector<double> lower;
  std::vector<double> upper;
};
CurveBand logBand(const AdjustedCurve& curve);
// The same band of any curve given by its values and standard errors.
CurveBand logBand(const std::vector<double>& survival, const std::vector<double>& se);

// Group `group`'s marginal curve (marginalCurve) at `times`, one time per
// task on `threads` threads (0: one per processor), the same values for
// any number. Cost: order (n + N) NEF per time, n the target's rows and N
// the study's.
AdjustedCurve marginalCurveAt(const AdjustedStudy& study,
                              const MarginalTarget& target,
                              int group,
                              CurveForm form,
                              std::vector<double> times,
                              int threads);

}  // namespace pctdiff
