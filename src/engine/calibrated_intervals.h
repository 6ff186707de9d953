#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/adjusted_study.h"
#include "engine/cox_model.h"
#include "engine/critical_values.h"
#include "engine/marginal_curve.h"
#include "engine/parallel_tasks.h"

namespace pctdiff {

// Intervals whose critical values are calibrated for the study at hand by a
// bootstrap within the groups, instead of the chi-squared(1) points: for
// b = 1..B the rows of each group are resampled with replacement, the model
// is refitted with the same options, and for each query the resample's
// smallest statistic W*_b at the original point difference is recorded,
// with its one-sided parts (SidedStatistics: over the pairs that reach the
// point difference from below and from above, the resample's steps ending
// no later than the study's next event time, resampleStepEnds). Each limit
// of each interval gets its own critical value, a quantile of its one-sided
// statistic at half the error rate (balancedCriticalValues), and the test
// is inverted with them as the default interval is, each limit with its
// own.

// The seed used when none is given.
inline constexpr std::uint64_t kDefaultBootstrapSeed = 20261222;

// The replicates when none are given.
inline constexpr int kDefaultBootstrapReplicates = 1000;

struct BootstrapOptions {
  int replicates = kDefaultBootstrapReplicates;  // B >= 0
  std::uint64_t seed = kDefaultBootstrapSeed;
  int threads = 0;  // 0: one per processor (processorThreads())
  // Called now and then from the calling thread with the number of
  // replicates done, rising, the last call with done = total; may be empty.
  std::function<void(int done, int total)> progress;
  // Told once when fewer threads could be started than the run was to take
  // (runParallelTasks); the replicates then run on those, with the same
  // results. May be empty.
  ThreadShortfall shortfall;
};

// One query of a calibrated run: covariates z (NEF values) and level p;
// for a marginal query its target instead of z, with `stratum` the
// study's group of a kGroup target (a resample's target is drawn from the
// resample's rows in the same way, of the same group).
struct CalibrationQuery {
  CalibrationQuery() = default;
  // A conditional query.
  CalibrationQuery(std::vector<double> z, double p) : z(std::move(z)), p(p) {}

  std::vector<double> z;
  double p = 0.5;
  std::optional<TargetRequest> target;
  int stratum = 0;
  // The simultaneous band the query belongs to (0, 1, ...; the queries of
  // one band share its common critical values), or kNoBand.
  static constexpr int kNoBand = -1;
  int band = kNoBand;
};

// The common critical values of one simultaneous band over levels: the
// kIntervalLevel95 and kIntervalLevel90 quantiles (empiricalQuantile) of
// the largest W*_b over the band's queries in each replicate that kept
// every one of them (`kept` of them), each raised to at least every
// member's own critical value so that the band contains every pointwise
// interval; +infinity allowed. `failed` when fewer than
// kMinimumReplicatesKept replicates kept every member, or a member has no
// calibrated interval (crit95 / crit90 are then 0 and the members have no
// band). A band whose every query is refused has no member.
struct BandCalibration {
  int members = 0;
  int kept = 0;
  double crit95 = 0.0;
  double crit90 = 0.0;
  bool failed = false;
};

// The calibrated answer of one query.
//
// When the query itself is refused (a curve of the study does not reach
// 1 - p), `answer` is the default answer with the chi-squared points and no
// replicate is made for it: kept and both left-out counts are 0, `failed`
// is false, and crit95 / crit90 are 0.
//
// Otherwise every one of the B replicates is counted once: `kept` entered
// the quantiles; `leftOutFit` had a group without an event, or a fit that
// stopped or has a coefficient that is not finite or runs away (a
// kNotFinite warning: separation in the resample), the same for every
// query; `leftOutLevel` had a curve of the resample that does
// not reach 1 - p, or a statistic that is not a number. crit95 and crit90
// are the quantiles kIntervalLevel95 and kIntervalLevel90
// (empiricalQuantile) of the kept W*_b, +infinity allowed. The intervals
// are those of the calibration with balanced tails: `limits` holds each
// limit's critical value (balancedCriticalValues), and `answer` is
// answerAdjusted (answerMarginal) with them in place of the chi-squared
// points (its point difference is the study's own). A level with an
// infinite critical value for either limit (infinite95, infinite90) has no
// interval: the bootstrap found no critical value that the test could
// invert, and the whole range of differences is no answer. widerThanTest95
// and widerThanTest90 say whether the level's calibrated interval reaches
// beyond the test's (the chi-squared points') on either side, or exists
// where the test's does not, as it can where a critical value lies above
// its chi-squared point (few steps near the level, heavy ties). `failed` is set when fewer than
// kMinimumReplicatesKept were kept: `answer` then has the percentile times
// and the point difference of the default answer but no interval
// (ci95.found and ci90.found false, inside95 and inside90 false), and
// crit95 / crit90 are 0. `lowerStatistics` and `upperStatistics` hold the
// kept replicates' one-sided statistics of the lower and the upper limit
// (those balancedCriticalValues reads) in ascending order (empty when none
// were kept), from which the p-value of a null difference is read
// (balancedNullDifference).
//
// A query of a band that did not fail also has `simultaneous`, the answer
// with the band's common critical values in place of its own, each level's
// interval widened where needed to hold the pointwise one (whose limits
// are sought with each limit's own critical value, which on one side can
// exceed the common one).
struct CalibratedAnswer {
  AdjustedAnswer answer;
  std::vector<double> lowerStatistics;
  std::vector<double> upperStatistics;
  int kept = 0;
  int leftOutFit = 0;
  int leftOutLevel = 0;
  double crit95 = 0.0;
  double crit90 = 0.0;
  LimitCriticalValues limits;
  bool infinite95 = false;
  bool infinite90 = false;
  bool widerThanTest95 = false;
  bool widerThanTest90 = false;
  bool failed = false;
  std::optional<AdjustedAnswer> simultaneous;
};

// The calibrated answers of a run, and the common critical values of each
// band, by band number (as many as the largest band number plus one).
struct CalibratedRun {
  std::vector<CalibratedAnswer> answers;
  std::vector<BandCalibration> bands;
};

// A query whose replicates kept are fewer than this has no calibrated
// interval.
inline constexpr int kMinimumReplicatesKept = 20;
// More than this share of replicates left out earns a warning.
inline constexpr double kLeftOutWarningShare = 0.25;

// The level of the quantile that calibrates one limit of the interval at
// LEVEL: (1 + LEVEL) / 2, half the error rate on each side (0.975 for the
// 95% interval, 0.95 for the 90% one).
double oneSidedLevel(double level);

// The critical values of the calibration with balanced tails, from the
// kept replicates' one-sided statistics at the study's point difference
// (SidedStatistics, in the study's orientation): BELOW, whose value above
// a critical value says that the resample's lower limit lies above the
// study's difference (its interval misses the bootstrap's truth from
// above), and ABOVE, for the upper limit. Each limit gets the
// oneSidedLevel quantile (empiricalQuantile) of its own statistic, so that
// in the bootstrap's world each limit misses with half the error rate.
// +infinity where more than that share of the replicates have no
// qualifying pair. BELOW and ABOVE are reordered.
LimitCriticalValues balancedCriticalValues(std::vector<double>& below, std::vector<double>& above);

// The critical values the limits are sought with: LIMITS, except that a
// level with an infinite critical value for either limit is not sought
// (NaN, which accepts nothing), so that it has no interval rather than the
// whole range of differences.
LimitCriticalValues soughtCriticalValues(const LimitCriticalValues& limits);

// The LEVEL quantile (0 < LEVEL <= 1) of the VALUES (at least one, none a
// NaN; +infinity allowed) by the inverse of their empirical distribution
// function, type 1 of Hyndman and Fan: the smallest value w such that the
// share of values at or below w is at least LEVEL, that is the k-th
// smallest value for the smallest k with k / n >= LEVEL (k / n evaluated
// in double precision, so that 950 / 1000 >= 0.95 holds). The result is
// always one of the values; no two are interpolated. VALUES is reordered.
double empiricalQuantile(std::vector<double>& values, double level);

// The common critical value at LEVEL of a band from LARGEST, the largest
// statistic over its members in each replicate that kept them all (at
// least one; reordered), and OWN, each member's own critical value at that
// level: the LEVEL quantile of LARGEST, or the largest of OWN when that is
// larger.
double commonCriticalValue(std::vector<double>& largest,
                           const std::vector<double>& own,
                           double level);

// Calibrated answers to `queries` on the study `data` (strata 1 and 2 are
// the groups, every row in one of them; `labels` their labels, which must
// differ, and which seed each group's resampling stream together with the
// seed and the replicate number: see GroupResampler), fitted with `options`
// and built as `study` (makeAdjustedStudy of data and its fit). `form` is
// the curve of every query. Each query is first answered with the
// chi-squared points, which gives its point difference; then the
// `bootstrap.replicates` replicates run on `bootstrap.threads` threads,
// each with its own work space and no lock around the fits. The result is
// the same for any number of threads. With the groups swapped (labels and
// strata exchanged, each group's rows in the same order) the resamples and
// their fits are the same arrays and the same fits (GroupResampler puts
// the groups in the order of their labels, and W*_b is taken in that
// orientation), so the counts and the critical values are the same
// whatever the fit's arithmetic, those of the lower and the upper limit
// exchanged; the answers are the mirror image (Q1 and
// Q2 exchanged, the difference and every limit negated) exactly when the
// caller's two fits and the query are themselves exact mirror images. One
// answer per query, in order.
std::vector<CalibratedAnswer> calibratedAnswers(const CoxData& data,
                                                const CoxOptions& options,
                                                const AdjustedStudy& study,
                                                const std::vector<CalibrationQuery>& queries,
                                                CurveForm form,
                                                const std::array<std::string, 2>& labels,
                                                const BootstrapOptions& bootstrap);

// calibratedAnswers, with the simultaneous bands of the queries' `band`
// numbers from the same replicates (BandCalibration) and each member's
// answer at its band's common critical values.
CalibratedRun calibratedRun(const CoxData& data,
                            const CoxOptions& options,
                            const AdjustedStudy& study,
                            const std::vector<CalibrationQuery>& queries,
                            CurveForm form,
                            const std::array<std::string, 2>& labels,
                            const BootstrapOptions& bootstrap);

}  // namespace pctdiff
