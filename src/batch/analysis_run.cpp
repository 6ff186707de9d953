#include "batch/analysis_run.h"

#include <algorithm>
#include <array>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <utility>

#include "analysis/calibrated_intervals.h"
#include "analysis/parallel_tasks.h"
#include "batch/batch_error.h"
#include "numeric/column_major.h"
#include "text/shortest_text.h"

namespace pctdiff::batch {

namespace {

// The levels of the default interval: the upper 5% and 10% points of the
// chi-squared distribution with one degree of freedom.
constexpr double kLevel95 = 0.95;
constexpr double kLevel90 = 0.90;

double chiSquaredPoint(double level) {
  return boost::math::quantile(boost::math::chi_squared_distribution<double>(1.0), level);
}

// The study table's columns as the fit reads them: the status and group
// columns as integers, the covariates in place.
struct FitColumns {
  std::vector<int> event;
  std::vector<int> stratum;
  CoxData data;
};

FitColumns fitColumns(const StudyTable& table) {
  FitColumns columns;
  const int n = table.rowsUsed;
  ColMajor<const double> values(table.data.data(), std::max(n, 1));
  columns.event.resize(static_cast<std::size_t>(n));
  columns.stratum.resize(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    columns.event[static_cast<std::size_t>(i - 1)] = values(i, 2) == 1.0 ? 1 : 0;
    columns.stratum[static_cast<std::size_t>(i - 1)] = static_cast<int>(values(i, 3));
  }
  CoxData& data = columns.data;
  data.N = n;
  data.NEF = table.nef();
  data.time = table.data.data();
  data.event = columns.event.data();
  data.stratum = columns.stratum.data();
  data.X = table.data.empty() ? nullptr : values.at(1, 4);
  data.LDX = std::max(n, 1);
  return columns;
}

void takeAnswer(const AdjustedAnswer& answer, QueryResult& query) {
  query.outcome = answer.outcome;
  query.timeDefined1 = answer.timeDefined1;
  query.timeDefined2 = answer.timeDefined2;
  query.Q1 = answer.Q1;
  query.Q2 = answer.Q2;
  query.difference = answer.difference;
  query.ci95 = {answer.ci95.found, answer.ci95.lower, answer.ci95.upper};
  query.ci90 = {answer.ci90.found, answer.ci90.lower, answer.ci90.upper};
  query.inside95 = answer.inside95;
  query.inside90 = answer.inside90;
}

// The calibrated intervals of every query of `result` (whose study is fitted
// and built), with the bootstrap of `options`.
void answerCalibrated(const CoxData& data,
                      const RunOptions& options,
                      const StudyTable& table,
                      AnalysisResult& result) {
  result.interval = IntervalMethod::kCalibrated;
  result.bootstrap = options.bootstrap.replicates;
  result.seed = options.bootstrap.seed;
  std::vector<CalibrationQuery> queries;
  for (const QueryResult& query : result.queries) queries.push_back({query.covariates, query.p});
  const std::array<std::string, 2> labels = {table.groups[0].label, table.groups[1].label};
  const std::vector<CalibratedAnswer> answers = calibratedAnswers(
      data, CoxOptions{}, result.adjusted, queries, options.form, labels, options.bootstrap);
  for (std::size_t q = 0; q < answers.size(); ++q) {
    const CalibratedAnswer& calibrated = answers[q];
    QueryResult& query = result.queries[q];
    takeAnswer(calibrated.answer, query);
    query.calibration = {true,
                         calibrated.kept,
                         calibrated.leftOutFit,
                         calibrated.leftOutLevel,
                         calibrated.crit95,
                         calibrated.crit90,
                         calibrated.failed};
    const int made = calibrated.kept + calibrated.leftOutFit + calibrated.leftOutLevel;
    const int leftOut = calibrated.leftOutFit + calibrated.leftOutLevel;
    if (made > 0 && static_cast<double>(leftOut) > kLeftOutWarningShare * made) {
      result.warnings.push_back(
          "query " + std::to_string(q + 1) + " (profile " + batch::quoted(query.profile) +
          ", p = " + text::shortestText(query.p) + "): " + std::to_string(leftOut) + " of " +
          std::to_string(made) + " bootstrap replicates were left out (" +
          std::to_string(calibrated.leftOutFit) + " fits, " +
          std::to_string(calibrated.leftOutLevel) + " curves not reaching the level)");
    }
  }
}

}  // namespace

std::string warningText(const CoxWarning& warning,
                        const std::vector<std::string>& names,
                        int iterations,
                        bool additionalStrata) {
  const bool named =
      warning.covariate >= 1 && static_cast<std::size_t>(warning.covariate) <= names.size();
  const std::string covariate =
      named ? "covariate " + quoted(names[static_cast<std::size_t>(warning.covariate - 1)])
            : "a covariate";
  switch (warning.kind) {
    case CoxWarningKind::kConstantCovariate:
      return covariate +
             (additionalStrata ? " does not vary within the strata of the fit (the groups and the "
                                 "strata formed for dominating tie groups)"
                               : " does not vary within either group") +
             ", so the model cannot estimate it; it is left out (estimate 0)";
    case CoxWarningKind::kCollinearCovariate:
      return covariate +
             " is a linear combination of the covariates before it; it is left out (estimate 0)";
    case CoxWarningKind::kNotFinite:
      return "the estimate of " + covariate +
             " grows without bound (the likelihood keeps rising, as when the covariate separates "
             "events from censored times); its estimate, standard error and p-value are not "
             "meaningful";
    case CoxWarningKind::kNotConverged:
      return "the fit did not converge in " + std::to_string(iterations) +
             " iterations; the last estimates are reported";
    case CoxWarningKind::kStepHalvings:
      return "no step increased the likelihood, even after halving it ten times; the fit stopped "
             "after " +
             std::to_string(iterations) + " iterations with the last estimates";
    case CoxWarningKind::kAdditionalStrata:
      return "some tied event times have risk scores far above the rest of their group's risk "
             "set; they were given strata of their own and the estimates corrected";
  }
  return "the fit reported a problem";
}

AnalysisResult runAnalysis(StudyTable table,
                           const std::vector<Profile>& profiles,
                           const std::vector<double>& levels,
                           const RunOptions& options) {
  AnalysisResult result;
  result.engine = Engine::kAdjusted;
  result.form = options.form;
  const FitColumns columns = fitColumns(table);
  const CoxFit fit = fitCox(columns.data, CoxOptions{});
  if (fit.stopped) throw FitImpossible{fit.stopReason};
  const bool additionalStrata =
      std::any_of(fit.warnings.begin(), fit.warnings.end(), [](const CoxWarning& warning) {
        return warning.kind == CoxWarningKind::kAdditionalStrata;
      });
  for (const CoxWarning& warning : fit.warnings) {
    result.warnings.push_back(
        warningText(warning, table.covariateNames, fit.iterations, additionalStrata));
  }
  result.loglik = fit.loglik;
  result.covariance = fit.cov;
  for (int k = 0; k < table.nef(); ++k) {
    const auto index = static_cast<std::size_t>(k);
    result.coefficients.push_back({table.covariateNames[index],
                                   fit.beta[index],
                                   fit.se[index],
                                   fit.z[index],
                                   fit.pValue[index],
                                   std::exp(fit.beta[index])});
  }
  result.adjusted = makeAdjustedStudy(columns.data, fit);
  result.crit95 = chiSquaredPoint(kLevel95);
  result.crit90 = chiSquaredPoint(kLevel90);
  for (const Profile& profile : profiles) {
    for (const double p : levels) {
      QueryResult query;
      query.profile = profile.name;
      query.covariates = profile.values;
      query.p = p;
      query.survivalLevel = 1.0 - p;
      result.queries.push_back(std::move(query));
    }
  }
  const AdjustedStudy& study = result.adjusted;
  if (options.interval == IntervalMethod::kCalibrated) {
    answerCalibrated(columns.data, options, table, result);
    result.table = std::move(table);
    return result;
  }
  runParallelTasks(
      static_cast<std::int64_t>(result.queries.size()), 0, [&](std::int64_t task, int) {
        const auto q = static_cast<std::size_t>(task);
        QueryResult& query = result.queries[q];
        takeAnswer(answerAdjusted(study,
                                  query.covariates.data(),
                                  query.p,
                                  options.form,
                                  result.crit95,
                                  result.crit90),
                   query);
      });
  result.table = std::move(table);
  return result;
}

}  // namespace pctdiff::batch
