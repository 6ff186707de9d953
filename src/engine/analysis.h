#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/adjusted_study.h"
#include "engine/calibrated_intervals.h"
#include "engine/critical_values.h"
#include "engine/marginal_curve.h"
#include "engine/null_tests.h"
#include "engine/query_outcome.h"
#include "engine/study.h"

namespace pctdiff {

// The front door of the double-precision engine: a study (StudyTable, from
// any producer) and a typed request in, one result out, with every value
// that may be undefined as std::optional, the warnings and refusals as
// data. It prints nothing and words nothing; each front end (the command
// line, the R package) says in its own words what the result holds.

// How the intervals' critical values are found: the chi-squared(1) points
// (the test), or calibrated by a bootstrap within the groups.
enum class IntervalMethod { kTest, kCalibrated };

// What a profile's curves are: each group's curve at one covariate vector
// (conditional), or each group's curve averaged over the covariates of a
// target population, the standardized curve (marginal).
enum class Estimand { kConditional, kMarginal };

// A covariate profile: its name as the front end shows it and, for a
// conditional one, the value of every data-matrix column under it, NEF
// values in the columns' order; for a marginal one, its target (`values`
// is then empty).
struct Profile {
  Profile() = default;
  // A conditional profile.
  Profile(std::string name, std::vector<double> values)
      : name(std::move(name)), values(std::move(values)) {}

  std::string name;
  std::vector<double> values;
  Estimand estimand = Estimand::kConditional;
  TargetRequest target;
};

// What to answer: every profile at every level 0 < p < 1, profiles
// outermost, with curves of `form` and intervals by `interval`. The
// bootstrap's settings (replicates, seed, threads, progress and shortfall
// callbacks) are used for kCalibrated only.
//
// Besides the percentile queries, each profile is answered at every time of
// `survivalTimes` (each group's survival and the difference) and at every
// horizon of `rmstHorizons` (each group's restricted mean survival time, the
// area under its curve from 0 to the horizon, and the difference); every
// time and horizon is finite, at least 0 and at most the last follow-up
// time (event or censoring) of either group.
struct AnalysisRequest {
  std::vector<Profile> profiles;
  std::vector<double> levels;
  std::vector<double> survivalTimes;
  std::vector<double> rmstHorizons;
  CurveForm form = CurveForm::kExponential;
  IntervalMethod interval = IntervalMethod::kTest;
  // How tied event times enter the fit and the curves (CoxTies). The
  // study's case weights and clusters (StudyTable::weights, clusters) are
  // used whenever it has them; the coefficients' variance, and through it
  // every answer's, is then the robust one.
  CoxTies ties = CoxTies::kBreslow;
  BootstrapOptions bootstrap;
  // The difference of the percentile times (group 1 minus group 2) that
  // every answered percentile query's p-value tests; finite.
  double nullDifference = 0.0;
  // With kCalibrated: besides each query's pointwise intervals, a band over
  // the levels of each profile that holds for all of them at once
  // (SimultaneousBand). Ignored with kTest, whose chi-squared points have
  // no replicates to take the largest statistic over.
  bool simultaneous = false;
  // The threads of the run's parallel parts other than the bootstrap (the
  // conditional queries, the sums over the rows of the marginal answers):
  // 0 for one per processor; 1 for a caller that runs several analyses
  // at once on threads of its own. The answers are the same for any.
  int threads = 0;
};

// The bounds of the bootstrap's settings that the front ends accept: from
// kMinimumReplicatesKept to kMaxBootstrapReplicates replicates, 1 to
// kMaxThreads threads (or 0, one per processor).
inline constexpr int kMaxBootstrapReplicates = 1000000;
inline constexpr int kMaxThreads = 1024;

// Why a study is not analysed at all: kNothingToFit when the fit found no
// usable row or no event (`reason` says which, in one line), kCovariateScale
// when covariate column `covariate` (1-based) lies beyond the scales the fit
// takes (`reason` as covariateScaleProblem gives it). A request the study
// cannot answer: kUnknownTargetGroup when a marginal profile's target group
// `group` is neither group's label; kTargetColumns when a kRows target's
// values are not `rows` by NEF finite numbers; kSurvivalTime or
// kRmstHorizon when `value` (a survival time or an RMST horizon) is
// negative, not finite, or beyond `lastTime`, the last follow-up time of
// group `group` (the earlier-ending group's); kMarginalModel when a
// marginal profile is asked of a study with case weights or clusters, or
// with Efron's ties (`reason` names which), whose influence functions the
// marginal answers do not yet carry. Thrown by runAnalysis before any
// work, except kNothingToFit.
enum class RefusalKind {
  kNothingToFit,
  kCovariateScale,
  kUnknownTargetGroup,
  kTargetColumns,
  kSurvivalTime,
  kRmstHorizon,
  kMarginalModel,
};
struct AnalysisRefusal {
  RefusalKind kind = RefusalKind::kNothingToFit;
  int covariate = 0;
  std::string reason;
  std::string group;
  double value = 0.0;
  double lastTime = 0.0;
};

// The events of one group that the fit's detection of dominating events
// moved into strata of their own (see cox_dominant_groups.h): `events` of
// them, every event of the group before `time`, the earliest event time
// left in the group's own stratum. The detection moves them when, at some
// iterate, their risk scores exceed the fit's ratio (CoxOptions::ratio)
// times those of every row at risk at `time`; tied event times play no
// part beyond being moved together.
struct DominatedEvents {
  std::string group;
  int events = 0;
  double time = 0.0;
};

// A warning of the run. The fit's warnings come first, in the fit's order,
// with their CoxWarningKind; then one kReplicatesLeftOut for each
// calibrated query whose bootstrap left out more than kLeftOutWarningShare
// of its replicates.
enum class WarningKind {
  kConstantCovariate,
  kCollinearCovariate,
  kNotFinite,
  kNotConverged,
  kStepHalvings,
  kAdditionalStrata,
  kReplicatesLeftOut,
  kInfiniteCriticalValue,
  kWiderThanTest,
  kWeightsNotCounts,
};

// One warning. `covariate` is the 1-based data-matrix column a covariate
// warning names (0 for none), `covariateName` its name. `iterations` is the
// fit's count (kNotConverged, kStepHalvings). `dominated` lists the groups
// whose early events the fit moved into strata of their own: for
// kAdditionalStrata the groups the warning is about, for a covariate
// warning whether the strata of the fit include such strata (none when it
// does not). `query` is the 0-based query of a kReplicatesLeftOut, whose
// counts are in its `bootstrap`, of a kInfiniteCriticalValue (a level of a
// calibrated query whose critical value for a limit is infinite, and which
// so has no interval) and of a kWiderThanTest (a calibrated interval that
// reaches beyond the test's); `level` is the level concerned, 95 or 90 (the
// 95% one when both are). A kWeightsNotCounts (the default interval with
// case weights that are not all whole numbers and do not average 1 in each
// group: the curves' variance reads weights as counts of rows, as R's
// survfit does, which for inverse probability weights is too small) has
// each group's mean weight in `groupMeans`, group 1's first.
struct AnalysisWarning {
  WarningKind kind = WarningKind::kNotConverged;
  int covariate = 0;
  std::string covariateName;
  int iterations = 0;
  std::vector<DominatedEvents> dominated;
  int query = 0;
  int level = 0;
  std::vector<double> groupMeans;
};

// Mean case weights this far from 1 (relative) are not taken to average 1
// (kWeightsNotCounts).
inline constexpr double kUnitMeanWeightTolerance = 1e-6;

// One row of the fit's coefficient table, with the hazard ratio exp(estimate).
struct Coefficient {
  std::string name;
  double estimate = 0.0;
  double se = 0.0;
  double z = 0.0;
  double pValue = 0.0;
  double hazardRatio = 0.0;
};

// Two limits of an interval, lower <= upper.
struct Limits {
  double lower = 0.0;
  double upper = 0.0;
};

// A calibrated query's bootstrap: the replicates kept and left out (their
// fit stopped or a group had no event; a curve did not reach the level).
struct BootstrapCounts {
  int kept = 0;
  int leftOutFit = 0;
  int leftOutLevel = 0;

  int made() const { return kept + leftOutFit + leftOutLevel; }
  int leftOut() const { return leftOutFit + leftOutLevel; }
  // More than kLeftOutWarningShare of the replicates left out: warned of,
  // and said in the query's status.
  bool manyLeftOut() const {
    return static_cast<double>(leftOut()) > kLeftOutWarningShare * made();
  }
};

// One answered query: the profile's name and position among those asked
// (which tells apart two profiles of the same name), the covariate values
// used, the level p with its survival level 1 - p, how the query ended,
// and what that ending defines. Only setAnswer and runAnalysis decide
// which fields hold a value (answeredQuery keeps the rule):
//   time1, time2     the group's percentile time, when its curve reaches
//                    the level (a refused group has none; the other group
//                    keeps its own)
//   difference       time1 - time2, when both exist
//   ci95, ci90       the interval, when the level accepts an interval;
//                    singlePoint95 / singlePoint90 the one difference a
//                    level accepts when it accepts only one (no interval)
//   inside95/90      whether the difference lies in its interval, when
//                    both exist
//   critical         the critical values the intervals were sought with:
//                    the chi-squared points for the test (every query),
//                    the calibrated ones when the bootstrap kept enough
//                    (the quantiles of every kept W*_b)
//   limitCritical    a calibrated query's critical values of each limit,
//                    which its intervals were sought with (the calibration
//                    with balanced tails), when the bootstrap kept enough;
//                    infiniteCritical95/90 a level whose critical value for
//                    a limit is infinite (it then has no interval),
//                    widerThanTest95/90 a calibrated interval that reaches
//                    beyond the test's
//   bootstrap        the replicates' counts of a calibrated query that was
//                    not refused; bootstrapFailed when too few were kept
//                    for an interval (the query then has no interval)
//   gridRange        the span of differences of the event times when the
//                    dialogue's engine found it too wide (kGridTooLarge)
//   estimand         the profile's; a marginal query has no covariates
//   open95, open90   which limits of ci95 / ci90 are open (openSides: the
//                    accepted set reaches the end of the candidate
//                    differences there, so the limit is not the test's);
//                    both false where the interval is none
//   pValue           the two-sided p-value of the null difference
//                    (AnalysisRequest::nullDifference) by the test the
//                    intervals invert (null_tests.h), when the intervals
//                    were searched (not refused, the bootstrap not
//                    failed); pValueBound when it is only a bound (a
//                    marginal statistic beyond the search's ceiling): the
//                    p-value is below it (the test) or at most it (the
//                    calibrated method)
//   nullInGap95/90   when the interval exists: whether the null
//                    difference lies within its limits [lower, upper] but
//                    is not accepted at that level (a gap of the accepted
//                    set, or an open end of a pair's range at the limit
//                    itself). The rule that ties the p-value to the
//                    intervals: the null difference is rejected at 5%
//                    (10%) exactly when it lies outside ci95 (ci90), or
//                    nullInGap95 (90) holds, or the level has no interval
//                    and it is not that level's single point; rejected
//                    means pValue < 0.05 (0.10) for the test and pValue <=
//                    0.05 (0.10) for the calibrated method, whose test is
//                    that of each limit on its own side, so it has no gaps
//                    (balancedNullDifference says why; a calibrated level
//                    without an interval for an infinite critical value
//                    rejects only where its finite limit excludes the null)
//   simultaneous95/90  the query's interval in its profile's simultaneous
//                    band (the test inverted with the band's common
//                    critical values), when the band has them and the
//                    level accepts an interval with them
//   simultaneousOpen95/90  which limits of simultaneous95 / 90 are open
//                    (openSides, as open95 / open90)
struct QueryResult {
  std::string profile;
  int profileIndex = 0;
  Estimand estimand = Estimand::kConditional;
  std::vector<double> covariates;
  double p = 0.0;
  double survivalLevel = 0.0;
  QueryOutcome outcome = QueryOutcome::kRefusedGroup1;
  std::optional<double> time1;
  std::optional<double> time2;
  std::optional<double> difference;
  std::optional<Limits> ci95;
  std::optional<Limits> ci90;
  std::optional<double> singlePoint95;
  std::optional<double> singlePoint90;
  std::optional<bool> inside95;
  std::optional<bool> inside90;
  std::optional<CriticalValues> critical;
  std::optional<LimitCriticalValues> limitCritical;
  bool infiniteCritical95 = false;
  bool infiniteCritical90 = false;
  bool widerThanTest95 = false;
  bool widerThanTest90 = false;
  std::optional<BootstrapCounts> bootstrap;
  bool bootstrapFailed = false;
  std::optional<Limits> gridRange;
  OpenSides open95;
  OpenSides open90;
  std::optional<double> pValue;
  bool pValueBound = false;
  std::optional<bool> nullInGap95;
  std::optional<bool> nullInGap90;
  std::optional<Limits> simultaneous95;
  std::optional<Limits> simultaneous90;
  OpenSides simultaneousOpen95;
  OpenSides simultaneousOpen90;
};

// The simultaneous band over the levels of one profile (a calibrated run
// with AnalysisRequest::simultaneous): one common critical value per
// level of confidence, the kIntervalLevel95 (kIntervalLevel90) quantile
// over the replicates of the largest W*_b over the profile's answered
// queries, each at its own point difference, and at least each query's
// own calibrated critical value, so that every query's band interval
// contains its pointwise one. `members` counts the profile's queries that
// were not refused, `kept` the replicates that kept every one of them.
// `critical` is none when the band has no member, fewer than
// kMinimumReplicatesKept replicates kept them all, or a member's own
// calibration failed.
struct SimultaneousBand {
  std::string profile;
  int profileIndex = 0;
  int members = 0;
  int kept = 0;
  std::optional<CriticalValues> critical;
};

// One group's answer at a time or horizon: the estimate (survival, or the
// restricted mean), its standard error and, for survival, the 95%
// interval on the log scale, S exp(-+z se / S) with z the 97.5% normal
// point and the upper limit at most 1, as survfit's (none when se is 0 or
// not finite, or S is 0).
struct GroupEstimate {
  double estimate = 0.0;
  double se = 0.0;
  std::optional<Limits> ci95;
};

// The difference group 1 minus group 2 with its standard error (which
// includes the covariance of the two groups' estimates through the
// coefficients, and for a marginal profile through the target's rows),
// Wald intervals estimate -+ z se (ci90 for the restricted mean only) and
// the two-sided p-value of no difference, 2 (1 - Phi(|estimate| / se)),
// below 0.05 (0.10) exactly when the 95% (90%) interval leaves out 0 (the
// p-value held to that side where rounding would put it on the other).
// The intervals and the p-value are none when se is 0 or not finite.
struct DifferenceEstimate {
  double estimate = 0.0;
  double se = 0.0;
  std::optional<Limits> ci95;
  std::optional<Limits> ci90;
  std::optional<double> pValue;
};

// The answer of one profile at one time (survival) or horizon (restricted
// mean): `time` is the time or the horizon.
struct FixedTimeResult {
  std::string profile;
  int profileIndex = 0;
  Estimand estimand = Estimand::kConditional;
  double time = 0.0;
  GroupEstimate group1;
  GroupEstimate group2;
  DifferenceEstimate difference;
};

// The bootstrap of a calibrated run: its replicates and seed.
struct BootstrapSettings {
  int replicates = 0;
  std::uint64_t seed = 0;
};

// Everything a run computed: how it answered, the fit (log partial
// likelihood, coefficients, their covariance NEF by NEF with leading
// dimension max(NEF, 1)), the warnings, one result per profile and level
// (profiles outermost) and the fitted study for those that draw its
// curves and statistic. `bootstrap` is set for a calibrated run.
// survivalAt and rmst hold one answer per profile and time (horizon),
// profiles outermost, times in the order asked.
struct AnalysisResult {
  CurveForm form = CurveForm::kExponential;
  IntervalMethod interval = IntervalMethod::kTest;
  // The model: its ties, whether the rows were weighted, and the clusters
  // (0 without --cluster). `robust` is set when the covariance and the
  // coefficients' SEs are the robust ones (weights or clusters);
  // `naiveCovariance` is then the model-based one.
  CoxTies ties = CoxTies::kBreslow;
  bool weighted = false;
  int clusters = 0;
  bool robust = false;
  std::vector<double> naiveCovariance;
  std::optional<BootstrapSettings> bootstrap;
  // The null difference the percentile queries' p-values test.
  double nullDifference = 0.0;
  double loglik = 0.0;
  std::vector<Coefficient> coefficients;
  std::vector<double> covariance;
  std::vector<AnalysisWarning> warnings;
  std::vector<QueryResult> queries;
  std::vector<FixedTimeResult> survivalAt;
  std::vector<FixedTimeResult> rmst;
  // One band per profile, in order, when the request asked for them.
  std::vector<SimultaneousBand> bands;
  AdjustedStudy adjusted;
  // The target of each profile, by its position among those asked: the
  // rows of a marginal profile's target; empty for a conditional one.
  std::vector<MarginalTarget> targets;
};

// The query's answer fields (outcome, times, difference, intervals, single
// points, inside flags) from an answer of either engine in the default
// engine's terms, by the rule written at QueryResult. The other fields are
// left as they are.
void setAnswer(const AdjustedAnswer& answer, QueryResult& query);

// Fits the study once and answers every profile of the request at every
// level with the double-precision engine: the fit of fitCox in the order
// of the group labels (the group whose label comes first in byte order is
// stratum 1, so that swapping the groups gives the same estimates to the
// last bit and every answer its exact mirror image), curves at the
// covariate means in the request's form, limits found exactly, with the
// chi-squared points (testCriticalValues) or calibrated by the bootstrap.
// The test's queries are answered on one thread per processor. Reads the
// study only; prints nothing. Throws AnalysisRefusal, first for a
// covariate beyond the fit's scales (before any work), then when there is
// nothing to fit; std::bad_alloc passes.
AnalysisResult runAnalysis(const StudyTable& study, const AnalysisRequest& request);

}  // namespace pctdiff
