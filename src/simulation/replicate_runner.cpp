/*
 * Simulates the replicates of a scenario on several threads and analyses each with the requested
 * methods. runReplicates checks the request, obtains the dialogue's critical values once and gives
 * every replicate to runReplicate, which draws one single-precision matrix and passes it to the
 * marginal analysis or to the two engines. Both engine paths turn their own answers into
 * SimulatedAnswer records, so later code reads one form whatever the engine. The threads share
 * fitMutex, which serialises the dialogue's fits, and the result vector, in which each task writes
 * its own element.
 */
#include "simulation/replicate_runner.h"

#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "dialogue/console.h"
#include "dialogue/covariate_fit.h"
#include "dialogue/data_file.h"
#include "dialogue/error_stack.h"
#include "dialogue/fitted_study.h"
#include "dialogue/query.h"
#include "engine/adjusted_study.h"
#include "engine/calibrated_intervals.h"
#include "engine/cox_model.h"
#include "engine/null_tests.h"
#include "engine/parallel_tasks.h"
#include "numeric/column_major.h"
#include "numeric/uniform_stream.h"
#include "simulation/marginal_replicate.h"

namespace pctdiff {

namespace {

// Serialises every use of the process-wide fit and error state.
std::mutex fitMutex;

// The marker with which the error stack prints a warning.
// The error stack's types of a warning: deferred, and printed at once.
constexpr int kWarningType = 3;
constexpr int kWarningAtOnceType = 6;

// The names of the groups, which seed their bootstrap streams.
const std::array<std::string, 2> kGroupLabels = {"1", "2"};

// The critical values of the dialogue, from its own routine; it registers
// on the error stack, so they are obtained under the fit lock.
DialogueCriticalValues lockedDialogueCriticalValues() {
  // fitMutex is not recursive, so neither this function nor fitQuietly may be called by code that
  // already holds it.
  const std::lock_guard<std::mutex> lock(fitMutex);
  return dialogueCriticalValues();
}

// True when both groups of the data matrix (status in column 2, group 1's
// rows first) have at least one event.
bool bothGroupsHaveEvents(int nobs1, int nobs2, const std::vector<float>& data) {
  // The leading dimension is the total number of rows and the indices start at 1: with 30 and 120
  // rows, rows 1 to 30 are group 1 and rows 31 to 150 are group 2.
  ColMajor<const float> matrix(data.data(), nobs1 + nobs2);
  bool first = false;
  bool second = false;
  for (int i = 1; i <= nobs1 + nobs2; ++i) {
    // The exact comparison holds because simulateStudyData stores the literal 1.0f for an event
    // and 0.0f for a censored time.
    if (matrix(i, 2) != 1.0f) continue;
    (i <= nobs1 ? first : second) = true;
  }
  return first && second;
}

// Fits the study under the fit lock with the console going to a string of
// its own; `warned` tells whether the error stack printed a warning (type
// 3, or 6 printed at once). Returns false when the error stack stopped the
// fit.
bool fitQuietly(Study& study, bool& warned) {
  // Held until the function returns, so the redirect, the watch and any reset of the error state
  // all end before another thread can start a fit.
  const std::lock_guard<std::mutex> lock(fitMutex);
  std::ostringstream sink;
  bool fitted = true;
  warned = false;
  {
    // The inner block ends the redirect and the watch before the sink they write to is destroyed
    // and before the lock is released.
    const ConsoleRedirect redirect(sink);
    // The callback sets the caller's flag by reference and never clears it, so one warning among
    // many messages is enough, and a warning printed before a stop is still reported.
    const PrintedErrorWatch watch([&warned](const PrintedError& message) {
      if (message.type == kWarningType || message.type == kWarningAtOnceType) warned = true;
    });
    try {
      FitOptions options;
      options.printLevel = 0;
      fitStudy(study, options);
    } catch (const RunStopped&) {
      // The error state is process-wide: without the reset, the stop of this fit would still be
      // recorded when the next replicate is fitted.
      resetErrorState();
      fitted = false;
    }
  }
  return fitted;
}

// An interval as the simulation records it: its limits when found, all 0
// (and no single point) otherwise.
AdjustedInterval foundOnly(const AdjustedInterval& interval) {
  return interval.found ? interval : AdjustedInterval{};
}

// Refusal is settled first. A refused answer returns with its times, difference and intervals at
// their defaults, so the grid's leftovers never enter the tables.
SimulatedAnswer fromDialogue(const QueryAnswer& answer) {
  SimulatedAnswer made;
  // SimulatedAnswer starts as refused, so this assignment is what turns it into an answer. A grid
  // that is too large is tested separately from the outcomes refusedOutcome covers.
  made.refused = refusedOutcome(answer.outcome) || answer.outcome == QueryOutcome::kGridTooLarge;
  if (made.refused) return made;
  made.Q1 = answer.Q1;
  made.Q2 = answer.Q2;
  made.difference = made.Q1 - made.Q2;
  const DifferenceIntervals& limits = answer.intervals;
  made.ci95 = foundOnly({limits.found95, limits.lower95, limits.upper95});
  made.ci90 = foundOnly({limits.found90, limits.lower90, limits.upper90});
  return made;
}

// The null difference the coverage study tests: no difference.
constexpr double kNoDifference = 0.0;

// The double engine's answer at Z and P, with the p-value of no difference
// read with CRITICAL or, for a calibrated answer, against its replicates.
SimulatedAnswer fromDouble(const AdjustedAnswer& answer,
                           const AdjustedStudy& study,
                           const double* z,
                           double p,
                           const CriticalValues& critical,
                           const CalibratedAnswer* calibrated = nullptr) {
  SimulatedAnswer made;
  made.refused = refusedOutcome(answer.outcome);
  if (made.refused) return made;
  made.Q1 = answer.Q1;
  made.Q2 = answer.Q2;
  made.difference = answer.difference;
  made.ci95 = foundOnly(answer.ci95);
  made.ci90 = foundOnly(answer.ci90);
  // Open sides are worked out from found limits only; without an interval the limits are
  // placeholder zeros and the default OpenSides stays.
  if (made.ci95.found) made.open95 = openSides(study, made.ci95.lower, made.ci95.upper);
  if (made.ci90.found) made.open90 = openSides(study, made.ci90.lower, made.ci90.upper);
  // A null CALIBRATED means the default interval, whose test needs no bootstrap. When the
  // intervals were not searched or the bootstrap failed, pValue stays empty rather than 0, which
  // would read as strong evidence.
  if (intervalsSearched(answer.outcome) && (calibrated == nullptr || !calibrated->failed)) {
    made.pValue = conditionalNullTest(
                      study, z, p, CurveForm::kExponential, kNoDifference, critical, calibrated)
                      .pValue;
  }
  return made;
}

// Builds the study from the float matrix, fits it under the lock and then answers the queries
// outside it, so the threads wait for each other during the fits but not during the queries.
MethodResult dialogueResult(const Scenario& scenario,
                            const std::vector<float>& data,
                            const DialogueCriticalValues& critical) {
  MethodResult result;
  Study study;
  const int nef = static_cast<int>(scenario.covariates.size());
  buildStudy(scenario.nobs1, scenario.nobs2, nef, data.data(), study);
  // A stopped fit returns without answers and with fitted false, but fitWarned keeps what the
  // watch saw before the stop.
  if (!fitQuietly(study, result.fitWarned)) return result;
  result.fitted = true;
  const FittedStudy fitted = makeFittedStudy(study);
  for (const SimulatedQuery& query : scenario.queries) {
    result.answers.push_back(fromDialogue(
        answerQuery(fitted, query.z.data(), query.p, critical.crit95, critical.crit90)));
  }
  return result;
}

// The scenario's queries, each in the band of its profile.
std::vector<CalibrationQuery> calibrationQueries(const Scenario& scenario) {
  std::vector<CalibrationQuery> queries;
  const std::vector<int> profiles = queryProfiles(scenario);
  for (std::size_t q = 0; q < scenario.queries.size(); ++q) {
    const SimulatedQuery& query = scenario.queries[q];
    // The covariates are widened from float to double one by one, so the double engine is asked at
    // exactly the values the dialogue's engine receives.
    queries.push_back({std::vector<double>(query.z.begin(), query.z.end()), query.p});
    // Queries of one profile get the same band number, which doubleResults later uses as an index
    // into the run's bands.
    queries.back().band = profiles[q];
  }
  return queries;
}

// The double engine's results for every method that asks for it, the fit
// made once for all of them.
void doubleResults(const Scenario& scenario,
                   std::int64_t replicate,
                   const std::vector<float>& matrix,
                   const std::vector<AnalysisMethod>& methods,
                   ReplicateResult& result) {
  // The matrix is widened to double here, and a weighted scenario also gets its weights fitted to
  // this study.
  const SimulatedStudy study = simulatedStudy(scenario, matrix);
  const CoxOptions options;
  const CoxFit fit = fitCox(study.data(), options);
  // Every double-engine method shares this fit, so a stop leaves all of them at the default, not
  // fitted, while any dialogue results already stored are untouched.
  if (fit.stopped) return;
  const AdjustedStudy adjusted = makeAdjustedStudy(study.data(), fit);
  const std::vector<CalibrationQuery> queries = calibrationQueries(scenario);
  const CriticalValues test = testCriticalValues();
  for (std::size_t m = 0; m < methods.size(); ++m) {
    // The index m runs over all methods, including the dialogue's, so that result.methods[m] stays
    // aligned with methods[m].
    if (methods[m].engine != SimulationEngine::kDouble) continue;
    MethodResult& made = result.methods[m];
    made.fitted = true;
    made.fitWarned = !fit.warnings.empty();
    if (methods[m].interval == SimulationInterval::kDefault) {
      for (const CalibrationQuery& query : queries) {
        made.answers.push_back(fromDouble(answerAdjusted(adjusted,
                                                         query.z.data(),
                                                         query.p,
                                                         CurveForm::kExponential,
                                                         test.crit95,
                                                         test.crit90),
                                          adjusted,
                                          query.z.data(),
                                          query.p,
                                          test));
      }
      continue;
    }
    BootstrapOptions bootstrap;
    bootstrap.replicates = methods[m].bootstrap;
    // The seed depends on the scenario and the replicate but not on m, so two calibrated methods
    // that differ in their number of bootstrap replicates start from the same seed.
    bootstrap.seed = namedStreamSeed(scenario.seed, replicate, labelHash("bootstrap"));
    // The replicates already run in parallel, so a threaded bootstrap inside each would multiply
    // the number of threads: 8 tasks with 8 threads each would make 64.
    bootstrap.threads = 1;
    // All queries go into one run, because a simultaneous band needs every level of its profile
    // together.
    const CalibratedRun calibrated = calibratedRun(
        study.data(), options, adjusted, queries, CurveForm::kExponential, kGroupLabels, bootstrap);
    for (std::size_t q = 0; q < queries.size(); ++q) {
      const CalibratedAnswer& answer = calibrated.answers[q];
      SimulatedAnswer simulated = fromDouble(answer.answer,
                                             adjusted,
                                             queries[q].z.data(),
                                             queries[q].p,
                                             {answer.crit95, answer.crit90},
                                             &answer);
      simulated.bootstrapFailed = answer.failed;
      // Bootstrap replicates are counted as left out for either of two reasons, the fit or the
      // level: 3 of one and 2 of the other are recorded as 5.
      simulated.leftOut = answer.leftOutFit + answer.leftOutLevel;
      simulated.crit95 = answer.crit95;
      simulated.crit90 = answer.crit90;
      simulated.limits = answer.limits;
      // Without a simultaneous answer, banded stays false and the common critical values stay 0.
      if (answer.simultaneous) {
        const BandCalibration& band = calibrated.bands[static_cast<std::size_t>(queries[q].band)];
        simulated.banded = true;
        simulated.simultaneous95 = foundOnly(answer.simultaneous->ci95);
        simulated.simultaneous90 = foundOnly(answer.simultaneous->ci90);
        simulated.commonCrit95 = band.crit95;
        simulated.commonCrit90 = band.crit90;
      }
      made.answers.push_back(simulated);
    }
  }
}

// Draws the study, rejects one that cannot be analysed, then goes by the estimand. The dialogue's
// results are made method by method, the double engine's in a single call after the loop.
ReplicateResult runReplicate(const Scenario& scenario,
                             std::int64_t replicate,
                             const std::vector<AnalysisMethod>& methods,
                             const DialogueCriticalValues& critical) {
  ReplicateResult result;
  // Sized before any early return, so the caller finds one entry per method, not fitted, even when
  // nothing was analysed.
  result.methods.resize(methods.size());
  std::vector<float> data;
  result.censored = simulateStudyData(scenario, replicate, data);
  // The censored count is already stored, so a study without events in one group still reports it.
  if (!bothGroupsHaveEvents(scenario.nobs1, scenario.nobs2, data)) return result;
  if (scenario.estimand == Estimand::kMarginal) {
    marginalResults(scenario, replicate, data, methods, result);
    return result;
  }
  bool doubleEngine = false;
  for (std::size_t m = 0; m < methods.size(); ++m) {
    if (methods[m].engine == SimulationEngine::kDialogue) {
      // The dialogue's engine has no weights: it answers no weighted scenario.
      if (!scenario.weighted) result.methods[m] = dialogueResult(scenario, data, critical);
    } else {
      doubleEngine = true;
    }
  }
  // Called once, however many methods use the double engine, since doubleResults loops over the
  // methods itself and shares one fit.
  if (doubleEngine) doubleResults(scenario, replicate, data, methods, result);
  return result;
}

}  // namespace

// Four queries at the covariates centre, centre, away, away give 0, 0, 1, 1: the third matches
// nothing earlier and takes the count 1, and the fourth copies the third's number.
std::vector<int> queryProfiles(const Scenario& scenario) {
  std::vector<int> profiles;
  int count = 0;
  for (std::size_t q = 0; q < scenario.queries.size(); ++q) {
    int profile = count;
    for (std::size_t earlier = 0; earlier < q; ++earlier) {
      // Vectors are compared exactly, element by element, so covariates that differ only by
      // rounding form separate profiles.
      if (scenario.queries[earlier].z == scenario.queries[q].z) {
        profile = profiles[earlier];
        break;
      }
    }
    // A copied number is always below count, so equality means that no earlier query matched and a
    // new number was used.
    if (profile == count) ++count;
    profiles.push_back(profile);
  }
  return profiles;
}

// For the dialogue's engine the interval is not looked at, since runReplicates refuses the
// calibrated one there.
std::string methodName(const AnalysisMethod& method) {
  if (method.engine == SimulationEngine::kDialogue) return "dialogue";
  return method.interval == SimulationInterval::kCalibrated ? "calibrated" : "double";
}

bool answersQuery(const AnalysisMethod& method,
                  const Scenario& scenario,
                  const SimulatedQuery& query) {
  const bool percentile = query.quantity == QueryQuantity::kPercentile;
  if (method.engine == SimulationEngine::kDialogue) {
    return percentile && scenario.estimand == Estimand::kConditional && !scenario.weighted;
  }
  return percentile || method.interval == SimulationInterval::kDefault;
}

std::vector<ReplicateResult> runReplicates(const Scenario& scenario,
                                           std::int64_t replicates,
                                           const std::vector<AnalysisMethod>& methods,
                                           int threads,
                                           const ReplicateProgress& progress) {
  if (scenario.estimand == Estimand::kConditional) {
    // Checked before any thread starts, so a bad request throws at once instead of part of the way
    // through a long run.
    for (const SimulatedQuery& query : scenario.queries) {
      if (query.quantity != QueryQuantity::kPercentile) {
        throw std::invalid_argument("a conditional scenario's queries are percentiles");
      }
    }
  }
  bool dialogue = false;
  for (const AnalysisMethod& method : methods) {
    if (method.engine != SimulationEngine::kDialogue) continue;
    dialogue = true;
    if (method.interval == SimulationInterval::kCalibrated) {
      throw std::invalid_argument("calibrated intervals need the double engine");
    }
  }
  // Obtained once, before the tasks start, and then only read by them. Marginal scenarios and runs
  // without the dialogue's engine never use the values, so they get an empty set.
  const DialogueCriticalValues critical = dialogue && scenario.estimand == Estimand::kConditional
                                              ? lockedDialogueCriticalValues()
                                              : DialogueCriticalValues{};
  // Sized in full beforehand: the vector never grows while tasks write to it, so no lock is
  // needed.
  std::vector<ReplicateResult> results(static_cast<std::size_t>(replicates));
  TaskProgress told;
  // An empty progress leaves told empty too, instead of wrapping a function whose call would
  // throw. The total is dropped because the caller already knows it.
  if (progress) told = [&](std::int64_t finished, std::int64_t) { progress(finished); };
  runParallelTasks(
      replicates,
      threads < 1 ? 1 : threads,
      [&](std::int64_t replicate, int) {
        // The replicate number chooses the slot, so the order of the results does not depend on
        // which task finishes first.
        results[static_cast<std::size_t>(replicate)] =
            runReplicate(scenario, replicate, methods, critical);
      },
      told);
  return results;
}

}  // namespace pctdiff
