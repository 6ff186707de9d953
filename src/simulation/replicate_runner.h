#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/adjusted_study.h"
#include "engine/null_tests.h"
#include "simulation/scenario.h"

namespace pctdiff {

// The engines a simulated study can be analysed with.
enum class SimulationEngine {
  // The dialogue's: the single-precision fit on the error stack, curves
  // at covariates 0, group 2's event times paired with group 1's steps,
  // limits on the 0.1 grid; the critical values CHIIN(0.95, 1) and
  // CHIIN(0.90, 1).
  kDialogue,
  // `pctdiff analyse`'s: fitCox, makeAdjustedStudy and answerAdjusted in
  // double precision with the exponential curve at the covariates' means,
  // exact limits from the pairs both ways.
  kDouble,
};

// The intervals asked of an engine.
enum class SimulationInterval {
  kDefault,     // the test inverted with the chi-squared(1) points
  kCalibrated,  // with critical values from a bootstrap (calibratedAnswers)
};

// One way of analysing a simulated study. Calibrated intervals exist on
// the double engine only; `bootstrap` is their number of replicates B.
struct AnalysisMethod {
  SimulationEngine engine = SimulationEngine::kDouble;
  SimulationInterval interval = SimulationInterval::kDefault;
  int bootstrap = 0;
};

// "dialogue", "double" or "calibrated": the name of the method in tables.
std::string methodName(const AnalysisMethod& method);

// Whether METHOD answers QUERY of SCENARIO: the dialogue's engine the
// percentiles of the conditional scenarios that are not weighted only; the
// double engine's default interval every query; its calibrated interval the percentiles only (the
// survival and restricted-mean answers have Wald intervals, the same
// whichever interval the percentiles are given).
bool answersQuery(const AnalysisMethod& method,
                  const Scenario& scenario,
                  const SimulatedQuery& query);

// One query's answer, whatever the engine. `refused` is set when a
// group's curve does not reach 1 - p (on the dialogue's engine also when
// the grid is too large); otherwise Q1 and Q2 are the percentile times
// and `difference` the point difference (Q1 - Q2), and each level has an
// interval or none. A calibrated interval also tells whether its
// bootstrap failed (then it has no interval), the replicates left out and
// the critical values (0 when failed): crit95 and crit90 the quantiles of
// every kept W*_b, `limits` those each limit was sought with (the
// calibration with balanced tails). The intervals are the default
// engine's (found, lower, upper; lower and upper 0 when not found, and
// never a single point for the dialogue's engine); open95 / open90 say
// which of the double engine's limits are open (openSides: the accepted
// differences reach the end of the candidates there), never for the
// dialogue's.
//
// `pValue` is the double engine's two-sided p-value of no difference (the
// percentile test the intervals invert, or a Wald test for a survival or
// restricted-mean difference), none for the dialogue's engine and where
// the intervals were not searched (a refused query, a failed bootstrap).
//
// A calibrated answer of a conditional scenario also has its interval in
// the simultaneous band over the levels of its profile (the scenario's
// queries at the same covariates z), when that band has common critical
// values (`banded`; CalibratedRun): simultaneous95 and simultaneous90 as
// the intervals above, and the common critical values.
struct SimulatedAnswer {
  bool refused = true;
  double Q1 = 0.0;
  double Q2 = 0.0;
  double difference = 0.0;
  AdjustedInterval ci95;
  AdjustedInterval ci90;
  OpenSides open95;
  OpenSides open90;
  std::optional<double> pValue;
  bool bootstrapFailed = false;
  int leftOut = 0;
  double crit95 = 0.0;
  double crit90 = 0.0;
  LimitCriticalValues limits;
  bool banded = false;
  AdjustedInterval simultaneous95;
  AdjustedInterval simultaneous90;
  double commonCrit95 = 0.0;
  double commonCrit90 = 0.0;
};

// The profile of each of the scenario's queries: queries at the same
// covariates z share a number, numbered 0, 1, ... in the order of their
// first query. The simultaneous bands run over each profile's levels.
std::vector<int> queryProfiles(const Scenario& scenario);

// What one method made of a simulated study. `fitted` is false when the
// study could not be analysed: the fit stopped, or a group had no event
// (the queries need one in each), or the method answers none of the
// scenario's queries. `fitWarned` is set when the fit warned. `answers`
// holds one answer per query of the scenario, in the scenario's order,
// when fitted (a query the method does not answer is refused). For a
// survival or restricted-mean query, Q1 and Q2 are the groups' estimates
// and the intervals the Wald intervals of the difference (none at 90 %
// for survival).
struct MethodResult {
  bool fitted = false;
  bool fitWarned = false;
  std::vector<SimulatedAnswer> answers;
};

// What became of one simulated study: its censored observations and one
// result per method, in the order the methods were asked for.
struct ReplicateResult {
  int censored = 0;
  std::vector<MethodResult> methods;
};

// Called with the number of finished replicates, on the calling thread,
// with rising counts, the last call with every replicate finished.
using ReplicateProgress = std::function<void(std::int64_t finished)>;

// Simulates replicates 0 .. REPLICATES - 1 of SCENARIO, analyses each with
// every one of METHODS, on THREADS threads (at least 1), and returns the
// results by replicate number. Each replicate's data come from its own
// uniform stream, and its bootstrap from streams seeded by the scenario's
// seed and the replicate number, so the results do not depend on THREADS
// or on the order in which the replicates run.
//
// The double engine runs in parallel throughout. The dialogue's fits are
// made one at a time (the error stack and the fit's scratch values are
// process-wide), with the console going to a string of their own, which is
// searched for warnings and then dropped, so nothing of the fit reaches
// standard output; a fit the error stack stops leaves the error state
// reset. Its queries, which only read the fitted study, run in parallel.
// An exception other than the stop of a fit is passed on to the caller
// once every thread has ended. std::invalid_argument for a calibrated
// interval asked of the dialogue's engine, and for a conditional scenario
// with a query other than a percentile.
//
// A marginal scenario is analysed through runAnalysis (marginalResults);
// the dialogue's engine, which has no marginal curves, makes nothing of it
// (its results are not fitted).
std::vector<ReplicateResult> runReplicates(const Scenario& scenario,
                                           std::int64_t replicates,
                                           const std::vector<AnalysisMethod>& methods,
                                           int threads,
                                           const ReplicateProgress& progress = {});

}  // namespace pctdiff
