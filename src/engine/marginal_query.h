#pragma once

#include <optional>

#include "engine/adjusted_study.h"
#include "engine/exact_intervals.h"
#include "engine/marginal_curve.h"

namespace pctdiff {

// The percentile query of a marginal profile: each group's marginal curve
// Sbar_g (marginal_curve.h) in place of the curve under z, its percentile
// time by the rule of answerAdjusted, and the limits of the difference by
// the same inversion of the test over the pairs of steps, with each step's
// variance and the covariance of a pair the sums over the study's rows of
// the squared and multiplied influences. The answer's fields mean what
// they mean in answerAdjusted.
//
// A marginal curve is a sum over the target's rows wherever it is
// evaluated, so it is evaluated only where the answer reads it: a
// bisection over the steps finds the level (order n log KE for a target of
// n rows), and the steps whose own statistic could be within the larger
// critical value are found by walking out from the level in each direction
// until the squared distance from the level exceeds kWalkMargin times the
// larger critical value times the largest variance met so far (the
// variance changes little from step to step, so no step beyond can pass).
// The steps' variances and the pairs' covariances are sums over the
// study's rows, formed as marginal_steps.h describes: a few passes over the
// rows (order N NEF T for T terms of the series), then order T NEF for each
// step walked within the series' reach (N NEF beyond it) and order T for
// each pair; on `threads` threads (below 1: one per processor), with the
// same result for any number.
inline constexpr double kWalkMargin = 4.0;

AdjustedAnswer answerMarginal(const AdjustedStudy& study,
                              const MarginalTarget& target,
                              double p,
                              CurveForm form,
                              double crit95,
                              double crit90,
                              int threads = 1);
// The same with each limit sought with its own critical value, as
// answerAdjusted's form with LimitCriticalValues.
AdjustedAnswer answerMarginal(const AdjustedStudy& study,
                              const MarginalTarget& target,
                              double p,
                              CurveForm form,
                              const LimitCriticalValues& crit,
                              int threads = 1);

// The steps whose own statistic is within this are those a calibration's
// replicate pairs: the smallest statistic at a difference is exact where
// it is at most this, and +infinity above it (a critical value above it is
// then read as +infinity).
inline constexpr double kMarginalStatisticCeiling = 25.0;

// The smallest statistic T of the marginal curves over the pairs of steps
// that cover delta, as smallestStatisticAt for the conditional curves,
// over the steps whose own statistic is at most `ceiling` (found by the
// walk of answerMarginal with the ceiling as its bound): +infinity when
// none of their pairs covers delta with a finite T (the smallest is then
// above the ceiling). None when a curve does not fall to 1 - p. A larger
// ceiling walks farther (every step when it is +infinity). The sums over
// the rows run on `threads` threads (below 1: one per processor), with the
// same result for any number.
std::optional<double> smallestMarginalStatisticAt(const AdjustedStudy& study,
                                                  const MarginalTarget& target,
                                                  double p,
                                                  CurveForm form,
                                                  double delta,
                                                  double ceiling = kMarginalStatisticCeiling,
                                                  int threads = 1);

// The SidedStatistics (exact_intervals.h) of the marginal curves at delta,
// over the steps whose own statistic is at most `ceiling`: `covering` is
// smallestMarginalStatisticAt's, and `below` and `above` are exact where
// they are at most the ceiling (+infinity above it); with ENDS, read with
// those ends of the steps, as sidedStatisticsAt. The sums over the rows on
// `threads` threads, as smallestMarginalStatisticAt's. None when a curve
// does not fall to 1 - p.
std::optional<SidedStatistics> sidedMarginalStatisticsAt(const AdjustedStudy& study,
                                                         const MarginalTarget& target,
                                                         double p,
                                                         CurveForm form,
                                                         double delta,
                                                         const StepEnds* ends = nullptr,
                                                         double ceiling = kMarginalStatisticCeiling,
                                                         int threads = 1);

}  // namespace pctdiff
