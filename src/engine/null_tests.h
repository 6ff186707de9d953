#pragma once

#include <vector>

#include "engine/adjusted_study.h"
#include "engine/calibrated_intervals.h"
#include "engine/critical_values.h"

namespace pctdiff {

// The test of a null difference delta0 (group 1 minus group 2) for one
// answered percentile query, read from the same statistic the intervals
// invert: W(delta0), the smallest statistic T over the pairs of steps that
// cover delta0 (smallestStatisticAt, smallestMarginalStatisticAt). delta0
// is accepted at a level exactly when W(delta0) is finite and at most that
// level's critical value, as every difference of the interval is.

// The rejection levels of the two intervals: delta0 outside the accepted
// set of the 95% (90%) interval is rejected at 5% (10%).
inline constexpr double kRejectionLevel95 = 0.05;
inline constexpr double kRejectionLevel90 = 0.10;

// Whether a p-value rejects its null difference at LEVEL (kRejectionLevel95
// or kRejectionLevel90): below the level for the test's p-value
// (testNullDifference), at most the level for the calibrated one
// (balancedNullDifference), the rules under which each rejects exactly
// where its interval leaves the null difference out.
inline bool rejectsAt(double pValue, double level, bool calibrated) {
  return calibrated ? pValue <= level : pValue < level;
}

// W(delta0) as a search gave it: exact wherever it is at most `ceiling`;
// +infinity means no pair with a finite T covers delta0 when the ceiling
// is +infinity (the conditional search has none), and only that W(delta0)
// exceeds the ceiling otherwise (the marginal search pairs the steps whose
// own statistic is within it).
struct NullStatistic {
  double W = 0.0;
  double ceiling = 0.0;
};

// The two-sided p-value of delta0 and whether each level accepts it.
// `upperBound` is set when W(delta0) lies beyond the ceiling: the p-value
// is then below pValue (the test method: P(chi2_1 > ceiling)) or at most
// it (the calibrated method: the share of replicates beyond the ceiling).
struct NullTest {
  double pValue = 1.0;
  bool upperBound = false;
  bool accepted95 = false;
  bool accepted90 = false;
};

// The test method: pValue = P(chi2_1 > W(delta0)) = erfc(sqrt(W / 2)), 0
// where no pair covers delta0. Where rounding would put it on the wrong
// side of a rejection level it is moved to that level (W at most the
// critical value: at least the level; above it: the largest double below
// the level), so that pValue < kRejectionLevel95 exactly when delta0 is not
// accepted with crit95, and pValue < kRejectionLevel90 exactly when it is
// not accepted with crit90 (critical.crit90 <= critical.crit95).
NullTest testNullDifference(const NullStatistic& statistic, const CriticalValues& critical);

// The one-sided statistics of the study at delta0 (SidedStatistics:
// `below` over the pairs whose range starts at or below delta0, `above`
// over those whose range ends at or above it), exact wherever they are at
// most `ceiling`, +infinity beyond it (with an infinite ceiling: no pair
// with a finite T qualifies).
struct SidedNullStatistic {
  double below = 0.0;
  double above = 0.0;
  double ceiling = 0.0;
};

// The calibrated method, with balanced tails: each limit at level 1 -
// alpha is sought with the 1 - alpha / 2 quantile (empiricalQuantile) of
// its own one-sided statistic over the kept replicates (`lower`, `upper`:
// the replicates' below and above statistics, ascending, as many as were
// kept, at least one), so the lower limit lies above delta0 exactly when
// `below` exceeds limits.lower95 (lower90), and the upper limit below it
// exactly when `above` exceeds limits.upper95 (upper90). Each side's share
// is that of its replicates at or above the study's statistic (0 for an
// exact +infinity: no pair qualifies, and the limit excludes delta0 at
// every level; beyond a finite ceiling, the share of those above the
// ceiling, as a bound), and pValue = min(1, 2 min(share below, share
// above)). Since the quantile is the k-th smallest value for the smallest
// k with k / n >= 1 - alpha / 2, a side's limit excludes delta0 exactly
// when its share is at most alpha / 2, so pValue <= kRejectionLevel95
// (kRejectionLevel90) exactly when delta0 lies outside the 95% (90%)
// interval: below its lower limit or above its upper one (and, for a
// level without an interval because a limit's critical value is infinite,
// when the finite side excludes it). A delta0 within the limits is
// accepted: this test has no gaps.
NullTest balancedNullDifference(const SidedNullStatistic& statistic,
                                const LimitCriticalValues& limits,
                                const std::vector<double>& lower,
                                const std::vector<double>& upper);

// The test of delta0 for the conditional query at covariates Z (NEF values)
// and level P of STUDY, with curves of FORM, over the same pairs as its
// intervals. Without replicates (CALIBRATED null, or one with no kept
// replicate's statistics): W(delta0) read with CRITICAL's chi-squared
// points (testNullDifference). With them: the study's one-sided statistics
// at delta0 read against each limit's replicates (balancedNullDifference).
// Both groups need event times.
NullTest conditionalNullTest(const AdjustedStudy& study,
                             const double* z,
                             double p,
                             CurveForm form,
                             double delta0,
                             const CriticalValues& critical,
                             const CalibratedAnswer* calibrated);

// Whether each limit of an interval is open: the accepted set reaches the
// end of the candidate differences on that side, D(1, KE2) = tau1(1) -
// tau2(KE2) below or D(KE1, 1) = tau1(KE1) - tau2(1) above (no pair covers
// a difference beyond them: a group's last step is the single point of its
// last event time), so the limit is where the event times end, not where
// the test closes. Both groups need event times.
struct OpenSides {
  bool lower = false;
  bool upper = false;
};
OpenSides openSides(const AdjustedStudy& study, double lower, double upper);

}  // namespace pctdiff
