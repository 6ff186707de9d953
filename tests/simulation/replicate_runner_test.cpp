/*
 * Runs small batches of replicates through runReplicates and checks how they are run, leaving the
 * statistical figures aside: the answers are the same for any tested thread count, the console
 * stays silent, a stopped fit does not spoil later ones, and an exception comes out at the call.
 * Each test puts its ConsoleCapture in place before the first run, because the dialogue engine
 * could otherwise write to the real console. The stream is then checked by its captured text, by
 * its address before and after the run, or by both.
 */
#include "simulation/replicate_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue/console.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

const AnalysisMethod kDialogue{SimulationEngine::kDialogue, SimulationInterval::kDefault, 0};
const AnalysisMethod kDouble{SimulationEngine::kDouble, SimulationInterval::kDefault, 0};
// The last member is the bootstrap size, 0 for the default intervals above. As few as 25 resamples
// do here, since runs are compared with each other and not with a nominal level.
const AnalysisMethod kCalibrated{SimulationEngine::kDouble, SimulationInterval::kCalibrated, 25};

// Limits are compared without a tolerance, even when found is false on both sides. An interval not
// found therefore needs reproducible limits too, and a NaN would fail because it is unequal to
// itself.
void expectSameInterval(const AdjustedInterval& a,
                        const AdjustedInterval& b,
                        const std::string& where) {
  EXPECT_EQ(a.found, b.found) << where;
  EXPECT_EQ(a.lower, b.lower) << where;
  EXPECT_EQ(a.upper, b.upper) << where;
}

void expectSameAnswer(const SimulatedAnswer& a,
                      const SimulatedAnswer& b,
                      const std::string& where) {
  EXPECT_EQ(a.refused, b.refused) << where;
  EXPECT_EQ(a.Q1, b.Q1) << where;
  EXPECT_EQ(a.Q2, b.Q2) << where;
  EXPECT_EQ(a.difference, b.difference) << where;
  expectSameInterval(a.ci95, b.ci95, where + ", 95 %");
  expectSameInterval(a.ci90, b.ci90, where + ", 90 %");
  EXPECT_EQ(a.bootstrapFailed, b.bootstrapFailed) << where;
  EXPECT_EQ(a.leftOut, b.leftOut) << where;
  EXPECT_EQ(a.crit95, b.crit95) << where;
  EXPECT_EQ(a.crit90, b.crit90) << where;
}

TEST(RunReplicates, ResultsDoNotDependOnTheNumberOfThreads) {
  const Scenario& scenario = *findScenario("n50");
  const std::vector<AnalysisMethod> methods = {kDialogue, kDouble, kCalibrated};
  testing::ConsoleCapture console;
  const std::vector<ReplicateResult> alone = runReplicates(scenario, 12, methods, 1);
  std::vector<std::int64_t> counts;
  // The callback appends to the vector without a lock, so the test relies on progress calls that
  // do not overlap.
  const std::vector<ReplicateResult> shared = runReplicates(
      scenario, 12, methods, 3, [&](std::int64_t finished) { counts.push_back(finished); });
  ASSERT_EQ(alone.size(), 12u);
  ASSERT_EQ(shared.size(), 12u);
  for (std::size_t r = 0; r < alone.size(); ++r) {
    EXPECT_EQ(alone[r].censored, shared[r].censored);
    ASSERT_EQ(alone[r].methods.size(), methods.size());
    ASSERT_EQ(shared[r].methods.size(), methods.size());
    for (std::size_t m = 0; m < methods.size(); ++m) {
      const MethodResult& one = alone[r].methods[m];
      const MethodResult& other = shared[r].methods[m];
      const std::string where = "replicate " + std::to_string(r) + ", " + methodName(methods[m]);
      // An unfitted replicate has no answers, so the test must stop here before it indexes them.
      ASSERT_TRUE(one.fitted) << where;
      EXPECT_EQ(other.fitted, one.fitted) << where;
      ASSERT_EQ(one.answers.size(), scenario.queries.size()) << where;
      ASSERT_EQ(other.answers.size(), scenario.queries.size()) << where;
      for (std::size_t q = 0; q < scenario.queries.size(); ++q) {
        expectSameAnswer(
            one.answers[q], other.answers[q], where + ", " + scenario.queries[q].label);
      }
    }
  }
  // The calibrated intervals differ from the default ones, which they are
  // not a copy of.
  EXPECT_NE(alone[0].methods[2].answers[0].ci95.lower, alone[0].methods[1].answers[0].ci95.lower);
  EXPECT_GT(alone[0].methods[2].answers[0].crit95, 0.0);
  // Progress is told with rising counts, the last with every replicate.
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), 12);
  // Counts may skip but not repeat: 1, 4, 12 passes, 4, 4, 12 does not.
  for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_LT(counts[i - 1], counts[i]);
  // Nothing of the fits reached the console.
  EXPECT_EQ(console.text(), "");
}

// Three observations per group without censoring: the dialogue's fit
// forms additional strata and warns about it.
Scenario warningScenario() {
  // A copy, so the shared scenario keeps its sizes; the four queries of n50 stay as they are.
  Scenario scenario = *findScenario("n50");
  scenario.nobs1 = 3;
  scenario.nobs2 = 3;
  scenario.censoringLimit = 1e30;
  return scenario;
}

TEST(RunReplicates, FitWarningsAreCountedAndKeptOffTheConsole) {
  testing::ConsoleCapture console;
  const std::vector<ReplicateResult> results = runReplicates(warningScenario(), 4, {kDialogue}, 2);
  for (const ReplicateResult& result : results) {
    EXPECT_TRUE(result.methods[0].fitted);
    EXPECT_TRUE(result.methods[0].fitWarned);
  }
  EXPECT_EQ(console.text(), "");
}

TEST(RunReplicates, AFitTheErrorStackStopsIsAReplicateNotFittedAndTheNextFitsRun) {
  // Without covariates the dialogue's model has no coefficients: a fatal
  // error of the fit, which stops it. A stop leaves its routine registered
  // on the error stack; without a reset after each one, 60 stops would
  // overflow the stack's 50 levels, which ends the process.
  Scenario scenario = *findScenario("n50");
  // Each query holds one z value per covariate, so both lists are emptied together.
  scenario.covariates.clear();
  for (SimulatedQuery& query : scenario.queries) query.z.clear();
  testing::ConsoleCapture console;
  // The address is kept to show later that any redirection of the console was undone, even after
  // fits that stopped midway.
  std::ostream* before = &consoleOut();
  ::testing::internal::CaptureStdout();
  const std::vector<ReplicateResult> stopped = runReplicates(scenario, 60, {kDialogue}, 3);
  const std::vector<ReplicateResult> after = runReplicates(warningScenario(), 3, {kDialogue}, 2);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(&consoleOut(), before);
  for (const ReplicateResult& result : stopped) {
    EXPECT_FALSE(result.methods[0].fitted);
    // Callers must look at fitted before they index answers.
    EXPECT_TRUE(result.methods[0].answers.empty());
  }
  for (const ReplicateResult& result : after) {
    EXPECT_TRUE(result.methods[0].fitted);
    EXPECT_TRUE(result.methods[0].fitWarned);
    EXPECT_EQ(result.methods[0].answers.size(), 4u);
  }
}

TEST(RunReplicates, AFailureReachesTheCaller) {
  testing::ConsoleCapture console;
  std::ostream* before = &consoleOut();
  EXPECT_THROW(runReplicates(*findScenario("n50"),
                             40,
                             {kDialogue, kDouble},
                             4,
                             [](std::int64_t finished) {
                               // With >= the throw still happens if the count jumps from 2 to 4;
                               // == 3 could miss it.
                               if (finished >= 3) throw std::runtime_error("progress failed");
                             }),
               std::runtime_error);
  // The console stream must be restored on the exception path as well.
  EXPECT_EQ(&consoleOut(), before);
  // Calibrated intervals are refused for the dialogue engine with an exception, not replaced by
  // default ones.
  const AnalysisMethod calibratedDialogue{
      SimulationEngine::kDialogue, SimulationInterval::kCalibrated, 10};
  EXPECT_THROW(runReplicates(*findScenario("n50"), 1, {calibratedDialogue}, 1),
               std::invalid_argument);
}

}  // namespace
}  // namespace pctdiff
