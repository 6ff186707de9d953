#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/query.h"
#include "simulation/scenario.h"

namespace pctdiff {

// What became of one simulated study.
//
// `fitted` is false when the study could not be analysed: the error stack
// stopped the fit, or a group had no event (the query needs one in each).
// `fitWarned` is set when the fit printed a warning. `answers` holds one
// answer per query of the scenario, in the scenario's order, when fitted.
struct ReplicateResult {
  bool fitted = false;
  bool fitWarned = false;
  int censored = 0;
  std::vector<QueryAnswer> answers;
};

// Called with the number of finished replicates, from the worker that
// finished the last of them; calls do not overlap and the counts rise.
using ReplicateProgress = std::function<void(std::int64_t finished)>;

// Simulates and analyses replicates 0 .. REPLICATES - 1 of SCENARIO on
// THREADS worker threads (at least 1) and returns their results by
// replicate number. Each replicate's data come from its own uniform
// stream, so the results do not depend on THREADS or on the order in
// which the workers take the replicates.
//
// The fits are made one at a time: the error stack and the fit's scratch
// values are process-wide. While a fit runs, the console output goes to a
// string of its own, which is searched for warnings and then dropped, so
// nothing of the fit reaches standard output. A fit the error stack
// stops leaves the error state reset and counts as a replicate that was
// not fitted. The queries, which only read the fitted study, run in
// parallel, with the critical values CHIIN(0.95, 1) and CHIIN(0.90, 1)
// of the program. PROGRESS, when given, is told after every replicate.
// An exception other than the stop of a fit is passed on to the caller
// once every worker has ended.
std::vector<ReplicateResult> runReplicates(const Scenario& scenario,
                                           std::int64_t replicates,
                                           int threads,
                                           const ReplicateProgress& progress = {});

}  // namespace pctdiff
