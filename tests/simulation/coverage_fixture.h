#pragma once

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <vector>

#include "simulation/replicate_runner.h"
#include "simulation/scenario.h"

namespace pctdiff::testing {

// A scenario of two exponential groups without covariates and one query
// (p = 0.5, true difference (10 - 5) log 2 = 3.4657), two methods (the
// default interval and a calibrated one with B = 100), and six replicate
// results made by hand, one of each kind, the default method's:
//   1 both intervals cover, Q1 - Q2 = 3.5;
//   2 both intervals lie above the truth, Q1 - Q2 = 4.2, the fit warned;
//   3 the 95 % interval lies below it, the 90 % one covers, Q1 - Q2 = 2.2;
//   4 a 95 % interval above the truth and no 90 % interval, Q1 - Q2 = 3,
//     which lies outside the 95 % interval;
//   5 refused by group 2;
//   6 not fitted.
// The calibrated method has the same answers but for replicate 4, whose
// bootstrap failed (no interval); it left out 10, 0, 30 and 90 of its 100
// replicates in replicates 1 to 4, and its critical values are (2.5, 1.9),
// (3, 2), (+infinity, 2.2) in replicates 1 to 3.
// The p-values of no difference are 0.2, 0.05, 0.07 and 0.01 in replicates
// 1 to 4, for both methods but for the calibrated one's failed replicate 4
// (none): 0.05 itself rejects at 5 % by the calibrated method's rule, not by
// the test's.
// Each replicate has 4 observations of which 1 is censored.
struct HandMadeResults {
  Scenario scenario;
  std::vector<AnalysisMethod> methods;
  std::vector<ReplicateResult> results;
  double truth = 5.0 * std::log(2.0);
};

inline SimulatedAnswer answered(
    float Q1, float Q2, float lower95, float upper95, float lower90, float upper90) {
  SimulatedAnswer answer;
  answer.refused = false;
  answer.Q1 = Q1;
  answer.Q2 = Q2;
  answer.difference = static_cast<double>(Q1) - Q2;
  answer.ci95 = {true, lower95, upper95};
  answer.ci90 = {true, lower90, upper90};
  return answer;
}

inline HandMadeResults handMadeResults() {
  HandMadeResults made;
  made.scenario.name = "hand";
  made.scenario.nobs1 = 2;
  made.scenario.nobs2 = 2;
  made.scenario.group1 = {10.0, 1.0};
  made.scenario.group2 = {5.0, 1.0};
  made.scenario.queries = {{"p=0.50", {}, 0.5f}};
  made.methods = {{SimulationEngine::kDouble, SimulationInterval::kDefault, 0},
                  {SimulationEngine::kDouble, SimulationInterval::kCalibrated, 100}};

  struct Calibration {
    int leftOut;
    double crit95;
    double crit90;
  };
  auto add = [&](const SimulatedAnswer& answer, bool warned, const Calibration& calibration) {
    ReplicateResult result;
    result.censored = 1;
    MethodResult method;
    method.fitted = true;
    method.fitWarned = warned;
    method.answers = {answer};
    result.methods = {method, method};
    SimulatedAnswer& bootstrap = result.methods[1].answers[0];
    bootstrap.leftOut = calibration.leftOut;
    bootstrap.crit95 = calibration.crit95;
    bootstrap.crit90 = calibration.crit90;
    // The limits' own critical values: the lower limit's above the
    // two-sided one, the upper limit's below it.
    bootstrap.limits = {calibration.crit95 + 0.5,
                        calibration.crit95 - 0.5,
                        calibration.crit90 + 0.25,
                        calibration.crit90 - 0.25};
    made.results.push_back(result);
  };
  add(answered(10.5f, 7.0f, 3.0f, 4.0f, 3.25f, 3.875f), false, {10, 2.5, 1.9});
  add(answered(12.2f, 8.0f, 3.5f, 5.0f, 3.75f, 4.75f), true, {0, 3.0, 2.0});
  add(answered(9.2f, 7.0f, 1.0f, 3.375f, 1.5f, 3.5f),
      false,
      {30, std::numeric_limits<double>::infinity(), 2.2});
  SimulatedAnswer no90 = answered(8.0f, 5.0f, 3.5f, 4.0f, 0.0f, 0.0f);
  no90.ci90 = {};
  add(no90, false, {90, 0.0, 0.0});
  SimulatedAnswer& failed = made.results.back().methods[1].answers[0];
  failed.bootstrapFailed = true;
  failed.ci95 = {};
  const double pValues[] = {0.2, 0.05, 0.07, 0.01};
  for (std::size_t r = 0; r < std::size(pValues); ++r) {
    for (MethodResult& method : made.results[r].methods) method.answers[0].pValue = pValues[r];
  }
  failed.pValue.reset();
  SimulatedAnswer refused;
  refused.Q1 = 9.0f;
  add(refused, false, {0, 0.0, 0.0});
  ReplicateResult unfitted;
  unfitted.censored = 1;
  unfitted.methods.resize(2);
  made.results.push_back(unfitted);
  return made;
}

// A marginal scenario of the same two exponential groups (no covariates),
// its name longer than the text table's scenario column, with a percentile
// query (p = 0.5, truth 5 log 2) and a survival query at t = 2 (truth
// exp(-0.2) - exp(-0.4) = 0.148411), the default and the calibrated
// method, and three replicates. The default method answers both queries,
// the calibrated one the percentile only (its survival answer is the
// placeholder of a query not asked). The survival differences have 95 %
// Wald intervals only: (0.05, 0.2) covering, (0.16, 0.3) above the truth,
// (0.01, 0.12) below it, point differences 0.125, 0.23, 0.065.
struct HandMadeMarginal {
  Scenario scenario;
  std::vector<AnalysisMethod> methods;
  std::vector<ReplicateResult> results;
  double survivalTruth = std::exp(-0.2) - std::exp(-0.4);
};

inline HandMadeMarginal handMadeMarginal() {
  HandMadeMarginal made;
  made.scenario.name = "hand-marginal-standardized";
  made.scenario.estimand = Estimand::kMarginal;
  made.scenario.nobs1 = 2;
  made.scenario.nobs2 = 2;
  made.scenario.group1 = {10.0, 1.0};
  made.scenario.group2 = {5.0, 1.0};
  made.scenario.queries = {{"p=0.50", {}, 0.5f, QueryQuantity::kPercentile, 0.0},
                           {"survival t=2", {}, 0.0f, QueryQuantity::kSurvival, 2.0}};
  made.methods = {{SimulationEngine::kDouble, SimulationInterval::kDefault, 0},
                  {SimulationEngine::kDouble, SimulationInterval::kCalibrated, 100}};
  const double survival[3][3] = {{0.125, 0.05, 0.2}, {0.23, 0.16, 0.3}, {0.065, 0.01, 0.12}};
  for (const auto& row : survival) {
    ReplicateResult result;
    result.censored = 1;
    MethodResult method;
    method.fitted = true;
    SimulatedAnswer wald;
    wald.refused = false;
    wald.Q1 = 0.5 + row[0];
    wald.Q2 = 0.5;
    wald.difference = row[0];
    wald.ci95 = {true, row[1], row[2]};
    method.answers = {answered(10.5f, 7.0f, 3.0f, 4.0f, 3.25f, 3.875f), wald};
    result.methods = {method, method};
    result.methods[1].answers[1] = SimulatedAnswer{};
    result.methods[1].answers[0].crit95 = 2.5;
    result.methods[1].answers[0].crit90 = 1.75;
    made.results.push_back(result);
  }
  return made;
}

}  // namespace pctdiff::testing
