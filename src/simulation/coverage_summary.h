#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simulation/replicate_runner.h"
#include "simulation/scenario.h"

namespace pctdiff {

// How the intervals of one level did over the replicates that have one.
// The three shares add up to 1: the interval covers the true difference
// (lower <= truth <= upper), lies wholly above it (truth below the lower
// limit) or wholly below it (truth above the upper limit); an open limit
// (SimulatedAnswer) covers every truth beyond it. `pointOutside` is the
// share of the intervals that do not contain their own point difference,
// `openShare` the share with an open limit.
struct IntervalSummary {
  std::int64_t intervals = 0;  // replicates with an interval at this level
  double coverage = 0.0;
  double coverageError = 0.0;  // binomial standard error sqrt(c (1 - c) / intervals)
  double belowLower = 0.0;     // share with the truth below the lower limit
  double aboveUpper = 0.0;     // share with the truth above the upper limit
  double meanWidth = 0.0;      // mean of upper - lower
  double pointOutside = 0.0;
  double medianCritical = 0.0;  // calibrated intervals: the median critical value
  double openShare = 0.0;
  // Calibrated intervals: the median critical values of the lower and of
  // the upper limit (the calibration with balanced tails).
  double medianCriticalLower = 0.0;
  double medianCriticalUpper = 0.0;
};

// The results of one query of a scenario by one method over all its
// replicates (for a survival or restricted-mean query, "percentile
// times" below are the groups' estimates). Shares are fractions (0.95, not 95). Every share and
// mean is 0 when its denominator is 0.
//
// `replicates` were simulated; `fitted` of them were analysed (the others
// are `replicates - fitted`: fits that stopped, or a group without an
// event); `warnedFits` of the fitted ones had a fit warning.
// `censoredShare` is the share of censored observations over all
// simulated observations. Of the fitted replicates, `refusedShare` is the
// share of queries refused (a group's curve does not reach the level, or
// the dialogue's grid is too large) and `no95Share`, `no90Share` the share
// with percentile times but no interval at that level. `estimates`
// queries gave both percentile times; `bias` and `rmse` are the mean and
// the root mean square of Q1 - Q2 minus the true difference over them.
// For calibrated intervals, of the `estimates`: `bootstrapFailedShare`
// had too few replicates kept (and so no interval), and `leftOutShare` is
// the mean share of the bootstrap replicates left out. `tested` of the
// estimates have a p-value of no difference (SimulatedAnswer), and
// `reject05Share`, `reject10Share` are the shares of those that reject it
// at 5% and 10% (rejectsAt): the test's size where the true difference is
// 0, its power elsewhere. `reject05InsideShare` is the share of them that
// reject at 5% although 0 lies within the closed 95% interval: in a gap of
// the accepted set, or at a limit the test does not accept (on tied times
// a limit can be 0 itself, the end of a step's range that the step does
// not reach).
struct QuerySummary {
  std::string scenario;
  std::string query;
  std::string method;
  Estimand estimand = Estimand::kConditional;
  QueryQuantity quantity = QueryQuantity::kPercentile;
  int nobs1 = 0;
  int nobs2 = 0;
  float p = 0.0f;     // a percentile's level, 0 for the other quantities
  double time = 0.0;  // a survival time or a horizon, 0 for a percentile
  double trueDifference = 0.0;
  std::int64_t replicates = 0;
  std::int64_t fitted = 0;
  std::int64_t warnedFits = 0;
  double censoredShare = 0.0;
  double refusedShare = 0.0;
  double no95Share = 0.0;
  double no90Share = 0.0;
  std::int64_t estimates = 0;
  double bias = 0.0;
  double rmse = 0.0;
  double bootstrapFailedShare = 0.0;
  double leftOutShare = 0.0;
  std::int64_t tested = 0;
  double reject05Share = 0.0;
  double reject10Share = 0.0;
  double reject05InsideShare = 0.0;
  IntervalSummary level95;
  IntervalSummary level90;
};

// The summaries of SCENARIO from the results of runReplicates for it with
// METHODS: for each query in the scenario's order, one per method that
// answers it (answersQuery) in the order of METHODS. The sums run in replicate order, so the
// figures do not depend on how the replicates were scheduled.
std::vector<QuerySummary> summarizeReplicates(const Scenario& scenario,
                                              const std::vector<AnalysisMethod>& methods,
                                              const std::vector<ReplicateResult>& results);

}  // namespace pctdiff
