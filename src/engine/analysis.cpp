#include "engine/analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "engine/exact_intervals.h"
#include "engine/fixed_time_answers.h"
#include "engine/marginal_query.h"
#include "engine/parallel_tasks.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// The study's columns as the fit reads them: the status and group columns
// as integers, the covariates in place, or in `order` when it is given (a
// copy of the time and covariate columns, rows in that order).
struct FitColumns {
  std::vector<int> event;
  std::vector<int> stratum;
  std::vector<double> weight;
  std::vector<int> cluster;
  std::vector<double> reordered;
  CoxData data;
};

FitColumns fitColumns(const StudyTable& study, const std::vector<int>* order = nullptr) {
  FitColumns columns;
  const int n = study.rowsUsed;
  const int ld = std::max(n, 1);
  ColMajor<const double> values(study.data.data(), ld);
  const double* source = study.data.data();
  if (order != nullptr) {
    columns.reordered.resize(study.data.size());
    ColMajor<double> copy(columns.reordered.data(), ld);
    for (int j = 1; j <= study.nef() + 3; ++j) {
      for (int i = 1; i <= n; ++i)
        copy(i, j) = values((*order)[static_cast<std::size_t>(i - 1)], j);
    }
    source = columns.reordered.data();
  }
  ColMajor<const double> rows(source, ld);
  columns.event.resize(static_cast<std::size_t>(n));
  columns.stratum.resize(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    columns.event[static_cast<std::size_t>(i - 1)] = rows(i, 2) == 1.0 ? 1 : 0;
    columns.stratum[static_cast<std::size_t>(i - 1)] = static_cast<int>(rows(i, 3));
  }
  // The weights and clusters follow their rows.
  const auto sourceRow = [&](int i) {
    return order != nullptr ? (*order)[static_cast<std::size_t>(i - 1)] - 1 : i - 1;
  };
  if (!study.weights.empty()) {
    for (int i = 1; i <= n; ++i)
      columns.weight.push_back(study.weights[static_cast<std::size_t>(sourceRow(i))]);
  }
  if (!study.clusters.empty()) {
    for (int i = 1; i <= n; ++i)
      columns.cluster.push_back(study.clusters[static_cast<std::size_t>(sourceRow(i))]);
  }
  CoxData& data = columns.data;
  data.N = n;
  data.NEF = study.nef();
  data.time = source;
  data.event = columns.event.data();
  data.stratum = columns.stratum.data();
  data.X = n == 0 ? nullptr : rows.at(1, 4);
  data.LDX = ld;
  if (!columns.weight.empty()) data.weight = columns.weight.data();
  if (!columns.cluster.empty()) data.cluster = columns.cluster.data();
  return columns;
}

// The fit of the study in the order of its group labels: the group whose
// label comes first in byte order is stratum 1 and its rows come first,
// each group's rows in file order. The fit's sums then run in the same
// order whichever group is group 1, so that swapping the groups gives the
// same estimates to the last bit, and every answer its exact mirror image.
CoxFit fitInLabelOrder(const StudyTable& study,
                       const FitColumns& columns,
                       const CoxOptions& options) {
  if (study.groups[0].label < study.groups[1].label) return fitCox(columns.data, options);
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(study.rowsUsed));
  for (const int group : {2, 1}) {
    for (int i = 1; i <= study.rowsUsed; ++i) {
      if (columns.data.stratum[i - 1] == group) order.push_back(i);
    }
  }
  FitColumns swapped = fitColumns(study, &order);
  for (int& stratum : swapped.stratum) stratum = 3 - stratum;
  CoxFit fit = fitCox(swapped.data, options);
  // The strata of the rows in the study's order and numbering; a stratum
  // the fit formed keeps its label, above both groups'.
  if (!fit.stopped) {
    std::vector<int> rowStratum(fit.rowStratum.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      const int stratum = fit.rowStratum[i];
      rowStratum[static_cast<std::size_t>(order[i] - 1)] = stratum <= 2 ? 3 - stratum : stratum;
    }
    fit.rowStratum = std::move(rowStratum);
  }
  return fit;
}

// The events of each group that the fit moved into strata of their own.
std::vector<DominatedEvents> dominatedEvents(const StudyTable& study,
                                             const CoxData& data,
                                             const CoxFit& fit) {
  std::vector<DominatedEvents> dominated;
  for (const int group : {1, 2}) {
    DominatedEvents moved{study.groups[static_cast<std::size_t>(group - 1)].label, 0, 0.0};
    bool timeSeen = false;
    for (int i = 0; i < data.N; ++i) {
      if (data.stratum[i] != group || data.event[i] == 0) continue;
      if (fit.rowStratum[static_cast<std::size_t>(i)] != group) {
        ++moved.events;
      } else if (!timeSeen || data.time[i] < moved.time) {
        moved.time = data.time[i];
        timeSeen = true;
      }
    }
    if (moved.events > 0) dominated.push_back(moved);
  }
  return dominated;
}

WarningKind warningKindOf(CoxWarningKind kind) {
  switch (kind) {
    case CoxWarningKind::kConstantCovariate:
      return WarningKind::kConstantCovariate;
    case CoxWarningKind::kCollinearCovariate:
      return WarningKind::kCollinearCovariate;
    case CoxWarningKind::kNotFinite:
      return WarningKind::kNotFinite;
    case CoxWarningKind::kNotConverged:
      return WarningKind::kNotConverged;
    case CoxWarningKind::kStepHalvings:
      return WarningKind::kStepHalvings;
    case CoxWarningKind::kAdditionalStrata:
      return WarningKind::kAdditionalStrata;
  }
  return WarningKind::kNotConverged;
}

// The fit's warnings as the result reports them.
std::vector<AnalysisWarning> fitWarnings(const CoxFit& fit,
                                         const StudyTable& study,
                                         const std::vector<DominatedEvents>& dominated) {
  std::vector<AnalysisWarning> warnings;
  for (const CoxWarning& warning : fit.warnings) {
    AnalysisWarning made;
    made.kind = warningKindOf(warning.kind);
    made.covariate = warning.covariate;
    if (warning.covariate >= 1 && warning.covariate <= study.nef()) {
      made.covariateName = study.covariateNames[static_cast<std::size_t>(warning.covariate - 1)];
    }
    made.iterations = fit.iterations;
    made.dominated = dominated;
    warnings.push_back(std::move(made));
  }
  return warnings;
}

std::optional<double> definedValue(bool defined, double value) {
  return defined ? std::optional<double>(value) : std::nullopt;
}

// The study's group (1 or 2) of a kGroup target; 0 for other targets.
int targetStratum(const StudyTable& study, const TargetRequest& target) {
  if (target.kind != TargetKind::kGroup) return 0;
  return target.group == study.groups[0].label ? 1 : 2;
}

// The warning of case weights that are read as counts of rows but look
// like none: not all whole numbers, and not averaging 1 in each group
// (kWeightsNotCounts); nothing for other weights and without weights. The
// weights are in the table's order, group 1's rows first.
std::optional<AnalysisWarning> weightsWarning(const StudyTable& study) {
  if (study.weights.empty()) return std::nullopt;
  const bool whole = std::all_of(
      study.weights.begin(), study.weights.end(), [](double w) { return w == std::floor(w); });
  if (whole) return std::nullopt;
  AnalysisWarning warning;
  warning.kind = WarningKind::kWeightsNotCounts;
  std::size_t first = 0;
  bool unitMeans = true;
  for (const GroupCount& group : study.groups) {
    const auto rows = static_cast<std::size_t>(group.rows);
    double sum = 0.0;
    for (std::size_t r = first; r < first + rows; ++r) sum += study.weights[r];
    first += rows;
    const double mean = rows == 0 ? 1.0 : sum / static_cast<double>(rows);
    unitMeans = unitMeans && std::abs(mean - 1.0) <= kUnitMeanWeightTolerance;
    warning.groupMeans.push_back(mean);
  }
  if (unitMeans) return std::nullopt;
  return warning;
}

// The open limits and the test of the null difference of one query whose
// intervals were searched (nothing for any other). Without a bootstrap
// (CALIBRATED null): W(delta0) over the same pairs as the intervals,
// conditional (every pair, exact) or marginal (exact up to the larger of
// kMarginalStatisticCeiling and the critical values), read with the
// chi-squared points. With one: the study's one-sided statistics at
// delta0, read against each limit's replicates (balancedNullDifference);
// marginal ones exact up to the larger of kMarginalStatisticCeiling and
// the finite critical values of the limits. A marginal query's sums on
// `threads` threads.
void testNull(const AdjustedStudy& fitted,
              const MarginalTarget& target,
              CurveForm form,
              double nullDifference,
              const CalibratedAnswer* calibrated,
              int threads,
              QueryResult& query) {
  if (!intervalsSearched(query.outcome) || query.bootstrapFailed || !query.critical) return;
  if (query.ci95) query.open95 = openSides(fitted, query.ci95->lower, query.ci95->upper);
  if (query.ci90) query.open90 = openSides(fitted, query.ci90->lower, query.ci90->upper);
  const CriticalValues& critical = *query.critical;
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  NullTest test;
  if (query.estimand == Estimand::kConditional) {
    test = conditionalNullTest(
        fitted, query.covariates.data(), query.p, form, nullDifference, critical, calibrated);
  } else if (calibrated != nullptr && !calibrated->lowerStatistics.empty()) {
    const LimitCriticalValues& limits = calibrated->limits;
    SidedNullStatistic sided{kInfinity, kInfinity, kMarginalStatisticCeiling};
    for (const double crit : {limits.lower95, limits.upper95, limits.lower90, limits.upper90}) {
      if (std::isfinite(crit)) sided.ceiling = std::max(sided.ceiling, crit);
    }
    const std::optional<SidedStatistics> made = sidedMarginalStatisticsAt(
        fitted, target, query.p, form, nullDifference, nullptr, sided.ceiling, threads);
    if (made) {
      sided.below = made->below;
      sided.above = made->above;
    }
    test = balancedNullDifference(
        sided, limits, calibrated->lowerStatistics, calibrated->upperStatistics);
  } else {
    NullStatistic statistic{
        kInfinity, std::max({kMarginalStatisticCeiling, critical.crit95, critical.crit90})};
    statistic.W = smallestMarginalStatisticAt(
                      fitted, target, query.p, form, nullDifference, statistic.ceiling, threads)
                      .value_or(kInfinity);
    test = testNullDifference(statistic, critical);
  }
  query.pValue = test.pValue;
  query.pValueBound = test.upperBound;
  const auto inGap = [&](const std::optional<Limits>& limits, bool accepted) {
    if (!limits) return std::optional<bool>();
    return std::optional<bool>(limits->lower <= nullDifference && nullDifference <= limits->upper &&
                               !accepted);
  };
  query.nullInGap95 = inGap(query.ci95, test.accepted95);
  query.nullInGap90 = inGap(query.ci90, test.accepted90);
}

// The calibrated answers of every query of `result` (whose study is fitted
// and built) with the bootstrap of `request`, each with its counts and
// critical values, and a warning for each query that left out too many.
void answerCalibrated(const CoxData& data,
                      const AnalysisRequest& request,
                      const StudyTable& study,
                      AnalysisResult& result) {
  result.bootstrap = BootstrapSettings{request.bootstrap.replicates, request.bootstrap.seed};
  std::vector<CalibrationQuery> queries;
  for (const QueryResult& query : result.queries) {
    CalibrationQuery made(query.covariates, query.p);
    const Profile& profile = request.profiles[static_cast<std::size_t>(query.profileIndex)];
    if (profile.estimand == Estimand::kMarginal) {
      made.target = profile.target;
      made.stratum = targetStratum(study, profile.target);
    }
    if (request.simultaneous) made.band = query.profileIndex;
    queries.push_back(std::move(made));
  }
  const std::array<std::string, 2> labels = {study.groups[0].label, study.groups[1].label};
  CoxOptions options;
  options.ties = request.ties;
  const CalibratedRun run = calibratedRun(
      data, options, result.adjusted, queries, request.form, labels, request.bootstrap);
  const std::vector<CalibratedAnswer>& answers = run.answers;
  if (request.simultaneous) {
    for (std::size_t position = 0; position < request.profiles.size(); ++position) {
      SimultaneousBand band;
      band.profile = request.profiles[position].name;
      band.profileIndex = static_cast<int>(position);
      if (position < run.bands.size()) {
        const BandCalibration& made = run.bands[position];
        band.members = made.members;
        band.kept = made.kept;
        if (made.members > 0 && !made.failed) {
          band.critical = CriticalValues{made.crit95, made.crit90};
        }
      }
      result.bands.push_back(std::move(band));
    }
  }
  for (std::size_t q = 0; q < answers.size(); ++q) {
    const CalibratedAnswer& calibrated = answers[q];
    QueryResult& query = result.queries[q];
    setAnswer(calibrated.answer, query);
    if (calibrated.simultaneous) {
      QueryResult band;
      setAnswer(*calibrated.simultaneous, band);
      query.simultaneous95 = band.ci95;
      query.simultaneous90 = band.ci90;
      // A band's limit can reach where the candidates end, as a pointwise one can.
      if (band.ci95) {
        query.simultaneousOpen95 = openSides(result.adjusted, band.ci95->lower, band.ci95->upper);
      }
      if (band.ci90) {
        query.simultaneousOpen90 = openSides(result.adjusted, band.ci90->lower, band.ci90->upper);
      }
    }
    query.bootstrapFailed = calibrated.failed;
    const BootstrapCounts counts{calibrated.kept, calibrated.leftOutFit, calibrated.leftOutLevel};
    // A refused query gets no bootstrap, and reports none.
    if (counts.made() == 0) continue;
    query.bootstrap = counts;
    if (!calibrated.failed) {
      query.critical = CriticalValues{calibrated.crit95, calibrated.crit90};
      query.limitCritical = calibrated.limits;
      query.infiniteCritical95 = calibrated.infinite95;
      query.infiniteCritical90 = calibrated.infinite90;
      query.widerThanTest95 = calibrated.widerThanTest95;
      query.widerThanTest90 = calibrated.widerThanTest90;
      const auto warn = [&](WarningKind kind, int level) {
        AnalysisWarning warning;
        warning.kind = kind;
        warning.query = static_cast<int>(q);
        warning.level = level;
        result.warnings.push_back(std::move(warning));
      };
      if (calibrated.infinite95 || calibrated.infinite90) {
        warn(WarningKind::kInfiniteCriticalValue, calibrated.infinite95 ? 95 : 90);
      }
      if (calibrated.widerThanTest95 || calibrated.widerThanTest90) {
        warn(WarningKind::kWiderThanTest, calibrated.widerThanTest95 ? 95 : 90);
      }
    }
    testNull(result.adjusted,
             result.targets[static_cast<std::size_t>(query.profileIndex)],
             request.form,
             request.nullDifference,
             &calibrated,
             request.threads,
             query);
    if (counts.manyLeftOut()) {
      AnalysisWarning warning;
      warning.kind = WarningKind::kReplicatesLeftOut;
      warning.query = static_cast<int>(q);
      result.warnings.push_back(std::move(warning));
    }
  }
}

// The 97.5% and 95% points of the standard normal distribution, for the
// Wald intervals of the answers at fixed times.
constexpr double kNormal975 = 1.959963984540054;
constexpr double kNormal95 = 1.6448536269514722;

// The last follow-up time (event or censoring) of group 1 or 2 of the
// study; -infinity for a group without rows.
double lastFollowUp(const StudyTable& study, int group) {
  ColMajor<const double> values(study.data.data(), std::max(study.rowsUsed, 1));
  double last = -std::numeric_limits<double>::infinity();
  for (int i = 1; i <= study.rowsUsed; ++i) {
    if (values(i, 3) == group) last = std::max(last, values(i, 1));
  }
  return last;
}

// Refuses a survival time or horizon that is negative, not finite or
// beyond either group's follow-up, naming the group that ends first.
void checkTimes(const StudyTable& study, const std::vector<double>& times, RefusalKind kind) {
  const double last1 = lastFollowUp(study, 1);
  const double last2 = lastFollowUp(study, 2);
  const int earlier = last2 < last1 ? 2 : 1;
  const double last = std::min(last1, last2);
  for (const double t : times) {
    if (std::isfinite(t) && t >= 0.0 && t <= last) continue;
    AnalysisRefusal refusal;
    refusal.kind = kind;
    refusal.value = t;
    refusal.group = study.groups[static_cast<std::size_t>(earlier - 1)].label;
    refusal.lastTime = last;
    throw refusal;
  }
}

// The group (1 or 2) of a marginal target's label, checked with the
// target's values before any work.
void checkTargets(const StudyTable& study, const AnalysisRequest& request) {
  for (const Profile& profile : request.profiles) {
    if (profile.estimand != Estimand::kMarginal) continue;
    const TargetRequest& target = profile.target;
    if (target.kind == TargetKind::kGroup && target.group != study.groups[0].label &&
        target.group != study.groups[1].label) {
      AnalysisRefusal refusal;
      refusal.kind = RefusalKind::kUnknownTargetGroup;
      refusal.group = target.group;
      throw refusal;
    }
    if (target.kind == TargetKind::kRows) {
      const bool shaped =
          target.rows >= 1 && target.values.size() == static_cast<std::size_t>(target.rows) *
                                                          static_cast<std::size_t>(study.nef());
      const bool finite = std::all_of(
          target.values.begin(), target.values.end(), [](double v) { return std::isfinite(v); });
      if (!shaped || !finite) {
        AnalysisRefusal refusal;
        refusal.kind = RefusalKind::kTargetColumns;
        throw refusal;
      }
    }
  }
}

// Refuses a marginal profile of a study with weights, clusters or Efron's
// ties, before any work.
void checkMarginalModel(const StudyTable& study, const AnalysisRequest& request) {
  std::string reason;
  if (!study.weights.empty()) {
    reason = "case weights";
  } else if (!study.clusters.empty()) {
    reason = "clusters";
  } else if (request.ties == CoxTies::kEfron) {
    reason = "Efron's ties";
  }
  if (reason.empty()) return;
  for (const Profile& profile : request.profiles) {
    if (profile.estimand != Estimand::kMarginal) continue;
    AnalysisRefusal refusal;
    refusal.kind = RefusalKind::kMarginalModel;
    refusal.reason = reason;
    throw refusal;
  }
}

// The intervals and the p-value of one fixed-time answer.
FixedTimeResult fixedTimeResult(const FixedTimeValues& values, bool survival) {
  FixedTimeResult result;
  const auto group = [&](double estimate, double variance) {
    GroupEstimate made;
    made.estimate = estimate;
    made.se = std::sqrt(variance);
    if (survival && made.se > 0.0 && std::isfinite(made.se) && estimate > 0.0) {
      const double spread = std::exp(kNormal975 * made.se / estimate);
      // A survival probability ends at 1, as survfit's limits do.
      made.ci95 = Limits{estimate / spread, std::min(1.0, estimate * spread)};
    }
    return made;
  };
  result.group1 = group(values.estimate1, values.variance1);
  result.group2 = group(values.estimate2, values.variance2);
  DifferenceEstimate& difference = result.difference;
  difference.estimate = values.estimate1 - values.estimate2;
  difference.se =
      std::sqrt(std::max(0.0, values.variance1 + values.variance2 - 2.0 * values.covariance));
  if (difference.se > 0.0 && std::isfinite(difference.se)) {
    const double d = difference.estimate;
    const double se = difference.se;
    const Limits ci95{d - kNormal975 * se, d + kNormal975 * se};
    const Limits ci90{d - kNormal95 * se, d + kNormal95 * se};
    difference.ci95 = ci95;
    if (!survival) difference.ci90 = ci90;
    // The p-value of no difference, held to the side of 0.05 (0.10) on
    // which the interval puts 0, where rounding would put it on the other.
    double p = std::erfc(std::abs(d) / se / std::sqrt(2.0));
    const auto excludes = [](const Limits& limits) {
      return limits.lower > 0.0 || limits.upper < 0.0;
    };
    for (const auto& [limits, level] : {std::pair{ci95, 0.05}, std::pair{ci90, 0.10}}) {
      if (excludes(limits) && !(p < level)) p = std::nextafter(level, 0.0);
      if (!excludes(limits) && p < level) p = level;
    }
    difference.pValue = p;
  }
  return result;
}

// The answers of every profile at the request's times and horizons.
void answerFixedTimes(const AnalysisRequest& request, AnalysisResult& result) {
  const AdjustedStudy& fitted = result.adjusted;
  for (std::size_t position = 0; position < request.profiles.size(); ++position) {
    const Profile& profile = request.profiles[position];
    const bool marginal = profile.estimand == Estimand::kMarginal;
    const MarginalTarget& target = result.targets[position];
    const auto add = [&](std::vector<FixedTimeResult>& into, double t, bool survival) {
      FixedTimeValues values;
      if (survival) {
        values = marginal ? marginalSurvivalAt(fitted, target, request.form, t, request.threads)
                          : conditionalSurvivalAt(fitted, profile.values.data(), request.form, t);
      } else {
        values = marginal ? marginalRmst(fitted, target, request.form, t, request.threads)
                          : conditionalRmst(fitted, profile.values.data(), request.form, t);
      }
      FixedTimeResult answer = fixedTimeResult(values, survival);
      answer.profile = profile.name;
      answer.profileIndex = static_cast<int>(position);
      answer.estimand = profile.estimand;
      answer.time = t;
      into.push_back(std::move(answer));
    };
    for (const double t : request.survivalTimes) add(result.survivalAt, t, true);
    for (const double tau : request.rmstHorizons) add(result.rmst, tau, false);
  }
}

}  // namespace

void setAnswer(const AdjustedAnswer& answer, QueryResult& query) {
  query.outcome = answer.outcome;
  query.time1 = definedValue(answer.timeDefined1, answer.Q1);
  query.time2 = definedValue(answer.timeDefined2, answer.Q2);
  const bool both = answer.timeDefined1 && answer.timeDefined2;
  query.difference = definedValue(both, answer.difference);
  const auto limits = [](const AdjustedInterval& interval) {
    return interval.found ? std::optional<Limits>(Limits{interval.lower, interval.upper})
                          : std::nullopt;
  };
  query.ci95 = limits(answer.ci95);
  query.ci90 = limits(answer.ci90);
  query.singlePoint95 = definedValue(answer.ci95.singlePoint, answer.ci95.lower);
  query.singlePoint90 = definedValue(answer.ci90.singlePoint, answer.ci90.lower);
  query.inside95 = both && answer.ci95.found ? std::optional<bool>(answer.inside95) : std::nullopt;
  query.inside90 = both && answer.ci90.found ? std::optional<bool>(answer.inside90) : std::nullopt;
}

AnalysisResult runAnalysis(const StudyTable& study, const AnalysisRequest& request) {
  AnalysisResult result;
  result.form = request.form;
  result.interval = request.interval;
  result.nullDifference = request.nullDifference;
  const FitColumns columns = fitColumns(study);
  // A covariate beyond the scales the fit takes is the data's problem,
  // named by its column before any work.
  for (int k = 1; k <= study.nef(); ++k) {
    std::string problem = covariateScaleProblem(columns.data, k);
    if (!problem.empty())
      throw AnalysisRefusal{RefusalKind::kCovariateScale, k, std::move(problem), {}, 0.0, 0.0};
  }
  checkTargets(study, request);
  checkMarginalModel(study, request);
  checkTimes(study, request.survivalTimes, RefusalKind::kSurvivalTime);
  checkTimes(study, request.rmstHorizons, RefusalKind::kRmstHorizon);
  CoxOptions options;
  options.ties = request.ties;
  CoxFit fit = fitInLabelOrder(study, columns, options);
  if (fit.stopped)
    throw AnalysisRefusal{RefusalKind::kNothingToFit, 0, fit.stopReason, {}, 0.0, 0.0};
  result.ties = request.ties;
  result.weighted = !study.weights.empty();
  result.clusters = study.clusterCount;
  result.warnings = fitWarnings(fit, study, dominatedEvents(study, columns.data, fit));
  if (request.interval == IntervalMethod::kTest) {
    if (std::optional<AnalysisWarning> warning = weightsWarning(study)) {
      result.warnings.push_back(std::move(*warning));
    }
  }
  result.loglik = fit.loglik;
  result.adjusted = makeAdjustedStudy(columns.data, fit, request.threads);
  if (result.adjusted.robust()) {
    result.robust = true;
    result.naiveCovariance = fit.cov;
    useCovariance(fit, result.adjusted.cov());
  }
  result.covariance = fit.cov;
  for (int k = 0; k < study.nef(); ++k) {
    const auto index = static_cast<std::size_t>(k);
    result.coefficients.push_back({study.covariateNames[index],
                                   fit.beta[index],
                                   fit.se[index],
                                   fit.z[index],
                                   fit.pValue[index],
                                   std::exp(fit.beta[index])});
  }
  for (const Profile& profile : request.profiles) {
    result.targets.push_back(profile.estimand == Estimand::kMarginal
                                 ? targetOf(result.adjusted,
                                            columns.data,
                                            profile.target,
                                            targetStratum(study, profile.target))
                                 : MarginalTarget{});
  }
  answerFixedTimes(request, result);
  for (std::size_t position = 0; position < request.profiles.size(); ++position) {
    const Profile& profile = request.profiles[position];
    for (const double p : request.levels) {
      QueryResult query;
      query.profile = profile.name;
      query.profileIndex = static_cast<int>(position);
      query.estimand = profile.estimand;
      if (profile.estimand == Estimand::kConditional) query.covariates = profile.values;
      query.p = p;
      query.survivalLevel = 1.0 - p;
      result.queries.push_back(std::move(query));
    }
  }
  if (request.interval == IntervalMethod::kCalibrated) {
    answerCalibrated(columns.data, request, study, result);
    return result;
  }
  const CriticalValues test = testCriticalValues();
  const AdjustedStudy& fitted = result.adjusted;
  // The conditional queries on one thread each; a marginal query, a sum
  // over the study's rows wherever its curves are read, on all of them.
  std::vector<std::size_t> conditional;
  for (std::size_t q = 0; q < result.queries.size(); ++q) {
    QueryResult& query = result.queries[q];
    query.critical = test;
    if (query.estimand == Estimand::kConditional) {
      conditional.push_back(q);
      continue;
    }
    const MarginalTarget& target = result.targets[static_cast<std::size_t>(query.profileIndex)];
    setAnswer(answerMarginal(
                  fitted, target, query.p, request.form, test.crit95, test.crit90, request.threads),
              query);
    testNull(fitted, target, request.form, request.nullDifference, nullptr, request.threads, query);
  }
  runParallelTasks(
      static_cast<std::int64_t>(conditional.size()), request.threads, [&](std::int64_t task, int) {
        QueryResult& query = result.queries[conditional[static_cast<std::size_t>(task)]];
        setAnswer(
            answerAdjusted(
                fitted, query.covariates.data(), query.p, request.form, test.crit95, test.crit90),
            query);
        testNull(fitted,
                 result.targets[static_cast<std::size_t>(query.profileIndex)],
                 request.form,
                 request.nullDifference,
                 nullptr,
                 1,
                 query);
      });
  return result;
}

}  // namespace pctdiff
