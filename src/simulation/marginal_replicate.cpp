/*
 * Puts simulated marginal studies through runAnalysis and brings its answers back into the
 * simulation's own form. marginalResults builds the study table once per replicate; then, for each
 * double-engine method, it gathers the levels, times and horizons to ask and notes in `position`
 * where each query's value went. After the run, `position` leads from the query to its engine
 * result, which percentileAnswer or fixedTimeAnswer converts. A query that was not asked keeps its
 * default answer.
 */
#include "simulation/marginal_replicate.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "engine/analysis.h"
#include "numeric/column_major.h"
#include "numeric/uniform_stream.h"

namespace pctdiff {

namespace {

// The profile's name, as `pctdiff analyse --at marginal` names it.
constexpr const char* kMarginalProfile = "marginal";

// Limits that are absent become a default-constructed AdjustedInterval.
AdjustedInterval interval(const std::optional<Limits>& limits) {
  return limits ? AdjustedInterval{true, limits->lower, limits->upper, false} : AdjustedInterval{};
}

// A missing difference marks the query as refused, and the other fields keep their defaults. The
// two times are read without a check of their own, so a result with a difference must also hold
// both of them.
SimulatedAnswer percentileAnswer(const QueryResult& query) {
  SimulatedAnswer made;
  made.refused = !query.difference.has_value();
  if (made.refused) return made;
  made.Q1 = *query.time1;
  made.Q2 = *query.time2;
  made.difference = *query.difference;
  made.ci95 = interval(query.ci95);
  made.ci90 = interval(query.ci90);
  made.open95 = query.open95;
  made.open90 = query.open90;
  made.pValue = query.pValue;
  // Results without a bootstrap or critical values leave the matching fields at their defaults.
  if (query.bootstrap) made.leftOut = query.bootstrap->leftOut();
  made.bootstrapFailed = query.bootstrapFailed;
  if (query.critical) {
    made.crit95 = query.critical->crit95;
    made.crit90 = query.critical->crit90;
  }
  if (query.limitCritical) made.limits = *query.limitCritical;
  return made;
}

// Takes only values the engine was asked for, so the answer is not refused. The bootstrap fields
// stay at their defaults.
SimulatedAnswer fixedTimeAnswer(const FixedTimeResult& answer) {
  SimulatedAnswer made;
  made.refused = false;
  made.Q1 = answer.group1.estimate;
  made.Q2 = answer.group2.estimate;
  made.difference = answer.difference.estimate;
  made.ci95 = interval(answer.difference.ci95);
  made.ci90 = interval(answer.difference.ci90);
  made.pValue = answer.difference.pValue;
  return made;
}

// The last follow-up time of each group's rows (group 1's first).
double earlierLastFollowUp(const StudyTable& table) {
  // Rows and columns count from 1: column 1 is the time and column 3 the group. With last times
  // 8.5 and 6.0 the result is 6.0; a group without rows keeps 0, which puts positive times out of
  // reach.
  ColMajor<const double> rows(table.data.data(), table.rowsUsed);
  double last[2] = {0.0, 0.0};
  for (int i = 1; i <= table.rowsUsed; ++i) {
    double& group = last[rows(i, 3) == 1.0 ? 0 : 1];
    group = std::max(group, rows(i, 1));
  }
  return std::min(last[0], last[1]);
}

// Warnings of the three kinds named here are passed over and any other kind counts, so a newly
// added WarningKind counts as a fit warning unless it is listed here too.
bool fitWarned(const AnalysisResult& analysis) {
  return std::any_of(
      analysis.warnings.begin(), analysis.warnings.end(), [](const AnalysisWarning& w) {
        return w.kind != WarningKind::kReplicatesLeftOut &&
               w.kind != WarningKind::kInfiniteCriticalValue &&
               w.kind != WarningKind::kWiderThanTest;
      });
}

}  // namespace

// DATA is column-major with one row per subject: time, event indicator, group, then the
// covariates. It must hold nobs1 + nobs2 rows, with the group coded 1 for the first group.
StudyTable simulatedStudyTable(const Scenario& scenario, const std::vector<float>& data) {
  StudyTable table;
  const int n = scenario.nobs1 + scenario.nobs2;
  const int nef = static_cast<int>(scenario.covariates.size());
  table.file = scenario.name;
  table.timeName = "time";
  for (int k = 0; k < nef; ++k) {
    const std::string name = "x" + std::to_string(k + 1);
    table.covariateNames.push_back(name);
    table.covariates.push_back({name, {}, k});
  }
  table.groups = {GroupCount{"1", scenario.nobs1, 0}, GroupCount{"2", scenario.nobs2, 0}};
  table.rowsRead = table.rowsUsed = n;
  // Widens the floats to double; the values keep their single-precision rounding.
  table.data.assign(data.begin(), data.end());
  table.means.assign(static_cast<std::size_t>(nef), 0.0);
  ColMajor<const double> rows(table.data.data(), n);
  for (int i = 1; i <= n; ++i) {
    // The event counts were set to 0 above and are filled here. The means hold plain sums until
    // the division after the loop.
    if (rows(i, 2) == 1.0) ++table.groups[rows(i, 3) == 1.0 ? 0 : 1].events;
    for (int k = 1; k <= nef; ++k) table.means[static_cast<std::size_t>(k - 1)] += rows(i, k + 3);
    table.lines.push_back(i + 1);
  }
  for (double& mean : table.means) mean /= n;
  return table;
}

// RESULT.methods must already have an entry for each method, since it is indexed and not grown.
// Entries of methods on another engine are left untouched.
void marginalResults(const Scenario& scenario,
                     std::int64_t replicate,
                     const std::vector<float>& data,
                     const std::vector<AnalysisMethod>& methods,
                     ReplicateResult& result) {
  const StudyTable table = simulatedStudyTable(scenario, data);
  const double lastTime = earlierLastFollowUp(table);
  Profile marginal;
  marginal.name = kMarginalProfile;
  marginal.estimand = Estimand::kMarginal;
  marginal.target.kind = TargetKind::kStudy;
  for (std::size_t m = 0; m < methods.size(); ++m) {
    const AnalysisMethod& method = methods[m];
    if (method.engine != SimulationEngine::kDouble) continue;
    const bool calibrated = method.interval == SimulationInterval::kCalibrated;
    AnalysisRequest request;
    request.profiles = {marginal};
    // Where each query's answer is found: its position among the levels,
    // survival times or horizons asked, or none.
    std::vector<int> position(scenario.queries.size(), -1);
    for (std::size_t q = 0; q < scenario.queries.size(); ++q) {
      const SimulatedQuery& query = scenario.queries[q];
      // A query the method does not answer keeps position -1 and is passed over when the answers
      // are collected.
      if (!answersQuery(method, scenario, query)) continue;
      std::vector<double>* asked = nullptr;
      double value = query.time;
      switch (query.quantity) {
        case QueryQuantity::kPercentile:
          asked = &request.levels;
          value = query.p;
          break;
        case QueryQuantity::kSurvival:
          asked = &request.survivalTimes;
          break;
        case QueryQuantity::kRestrictedMean:
          asked = &request.rmstHorizons;
          break;
      }
      // The limit is the earlier of the two groups' last times, as a difference needs both curves.
      // A time equal to it is still asked.
      if (query.quantity != QueryQuantity::kPercentile && value > lastTime) continue;
      // The position is taken before the push, so it is the index the value is about to get. Each
      // of the three lists counts from 0 on its own.
      position[q] = static_cast<int>(asked->size());
      asked->push_back(value);
    }
    request.form = CurveForm::kExponential;
    request.interval = calibrated ? IntervalMethod::kCalibrated : IntervalMethod::kTest;
    request.bootstrap.replicates = method.bootstrap;
    // The method does not enter the seed, so the methods of one replicate share it, while another
    // replicate number goes into a seed of its own.
    request.bootstrap.seed = namedStreamSeed(scenario.seed, replicate, labelHash("bootstrap"));
    request.bootstrap.threads = 1;
    request.threads = 1;

    MethodResult& made = result.methods[m];
    AnalysisResult analysis;
    try {
      analysis = runAnalysis(table, request);
    } catch (const AnalysisRefusal& refusal) {
      // Only a study with nothing to fit is an expected outcome; `made` is then left as it was.
      // Any other refusal is rethrown and ends the whole call.
      if (refusal.kind != RefusalKind::kNothingToFit) throw;
      continue;
    }
    made.fitted = true;
    made.fitWarned = fitWarned(analysis);
    // Sized to all queries before any is filled, so that answers[q] matches scenario.queries[q]
    // even where nothing was asked.
    made.answers.assign(scenario.queries.size(), SimulatedAnswer{});
    for (std::size_t q = 0; q < scenario.queries.size(); ++q) {
      if (position[q] < 0) continue;
      const auto at = static_cast<std::size_t>(position[q]);
      switch (scenario.queries[q].quantity) {
        case QueryQuantity::kPercentile:
          // With a single profile in the request, the index among the levels is also the index
          // among the engine's percentile results.
          made.answers[q] = percentileAnswer(analysis.queries[at]);
          break;
        case QueryQuantity::kSurvival:
          made.answers[q] = fixedTimeAnswer(analysis.survivalAt[at]);
          break;
        case QueryQuantity::kRestrictedMean:
          made.answers[q] = fixedTimeAnswer(analysis.rmst[at]);
          break;
      }
    }
  }
}

}  // namespace pctdiff
