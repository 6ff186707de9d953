#pragma once

#include <cmath>
#include <vector>

#include "simulation/replicate_runner.h"
#include "simulation/scenario.h"

namespace pctdiff::testing {

// A scenario of two exponential groups without covariates and one query
// (p = 0.5, true difference (10 - 5) log 2 = 3.4657), and six replicate
// results made by hand, one of each kind:
//   1 both intervals cover, Q1 - Q2 = 3.5;
//   2 both intervals lie above the truth, Q1 - Q2 = 4.2, the fit warned;
//   3 the 95 % interval lies below it, the 90 % one covers, Q1 - Q2 = 2.2;
//   4 a 95 % interval above the truth and no 90 % interval, Q1 - Q2 = 3;
//   5 refused by group 2;
//   6 not fitted.
// Each replicate has 4 observations of which 1 is censored.
struct HandMadeResults {
  Scenario scenario;
  std::vector<ReplicateResult> results;
  double truth = 5.0 * std::log(2.0);
};

inline QueryAnswer answered(
    float Q1, float Q2, float lower95, float upper95, float lower90, float upper90) {
  QueryAnswer answer;
  answer.outcome = QueryOutcome::kAnswered;
  answer.Q1 = Q1;
  answer.Q2 = Q2;
  answer.intervals.found95 = true;
  answer.intervals.found90 = true;
  answer.intervals.lower95 = lower95;
  answer.intervals.upper95 = upper95;
  answer.intervals.lower90 = lower90;
  answer.intervals.upper90 = upper90;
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

  ReplicateResult fitted;
  fitted.fitted = true;
  fitted.censored = 1;
  auto add = [&](const QueryAnswer& answer, bool warned) {
    ReplicateResult result = fitted;
    result.fitWarned = warned;
    result.answers = {answer};
    made.results.push_back(result);
  };
  add(answered(10.5f, 7.0f, 3.0f, 4.0f, 3.25f, 3.875f), false);
  add(answered(12.2f, 8.0f, 3.5f, 5.0f, 3.75f, 4.75f), true);
  add(answered(9.2f, 7.0f, 1.0f, 3.375f, 1.5f, 3.5f), false);
  QueryAnswer no90 = answered(8.0f, 5.0f, 3.5f, 4.0f, 0.0f, 0.0f);
  no90.outcome = QueryOutcome::kNoDifference;
  no90.intervals.found90 = false;
  add(no90, false);
  QueryAnswer refused;
  refused.outcome = QueryOutcome::kRefusedGroup2;
  refused.Q1 = 9.0f;
  add(refused, false);
  ReplicateResult unfitted;
  unfitted.censored = 1;
  made.results.push_back(unfitted);
  return made;
}

}  // namespace pctdiff::testing
