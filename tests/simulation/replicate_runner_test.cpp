#include "simulation/replicate_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "diagnostics/console.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

void expectSameAnswer(const QueryAnswer& a, const QueryAnswer& b, const std::string& where) {
  EXPECT_EQ(a.outcome, b.outcome) << where;
  EXPECT_EQ(a.Q1, b.Q1) << where;
  EXPECT_EQ(a.Q2, b.Q2) << where;
  EXPECT_EQ(a.intervals.found95, b.intervals.found95) << where;
  EXPECT_EQ(a.intervals.found90, b.intervals.found90) << where;
  EXPECT_EQ(a.intervals.lower95, b.intervals.lower95) << where;
  EXPECT_EQ(a.intervals.upper95, b.intervals.upper95) << where;
  EXPECT_EQ(a.intervals.lower90, b.intervals.lower90) << where;
  EXPECT_EQ(a.intervals.upper90, b.intervals.upper90) << where;
}

TEST(RunReplicates, ResultsDoNotDependOnTheNumberOfThreads) {
  const Scenario& scenario = *findScenario("n50");
  testing::ConsoleCapture console;
  const std::vector<ReplicateResult> alone = runReplicates(scenario, 24, 1);
  std::vector<std::int64_t> counts;
  const std::vector<ReplicateResult> shared =
      runReplicates(scenario, 24, 3, [&](std::int64_t finished) { counts.push_back(finished); });
  ASSERT_EQ(alone.size(), 24u);
  ASSERT_EQ(shared.size(), 24u);
  for (std::size_t r = 0; r < alone.size(); ++r) {
    ASSERT_TRUE(alone[r].fitted) << "replicate " << r;
    EXPECT_EQ(alone[r].fitted, shared[r].fitted);
    EXPECT_EQ(alone[r].censored, shared[r].censored);
    ASSERT_EQ(alone[r].answers.size(), scenario.queries.size());
    ASSERT_EQ(shared[r].answers.size(), scenario.queries.size());
    for (std::size_t q = 0; q < scenario.queries.size(); ++q) {
      expectSameAnswer(alone[r].answers[q],
                       shared[r].answers[q],
                       "replicate " + std::to_string(r) + ", " + scenario.queries[q].label);
    }
  }
  // Progress is told once per replicate, with rising counts.
  ASSERT_EQ(counts.size(), 24u);
  for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], static_cast<int>(i) + 1);
  // Nothing of the fits reached the console.
  EXPECT_EQ(console.text(), "");
}

// Three observations per group without censoring: the fit forms
// additional strata and warns about it.
Scenario warningScenario() {
  Scenario scenario = *findScenario("n50");
  scenario.nobs1 = 3;
  scenario.nobs2 = 3;
  scenario.censoringLimit = 1e30;
  return scenario;
}

TEST(RunReplicates, FitWarningsAreCountedAndKeptOffTheConsole) {
  testing::ConsoleCapture console;
  const std::vector<ReplicateResult> results = runReplicates(warningScenario(), 4, 2);
  for (const ReplicateResult& result : results) {
    EXPECT_TRUE(result.fitted);
    EXPECT_TRUE(result.fitWarned);
  }
  EXPECT_EQ(console.text(), "");
}

TEST(RunReplicates, AFitTheErrorStackStopsIsAReplicateNotFittedAndTheNextFitsRun) {
  // Without covariates the model has no coefficients: a fatal error of
  // the fit, which stops it. A stop leaves its routine registered on the
  // error stack; without a reset after each one, 60 stops would overflow
  // the stack's 50 levels, which ends the process.
  Scenario scenario = *findScenario("n50");
  scenario.covariates.clear();
  for (SimulatedQuery& query : scenario.queries) query.z.clear();
  testing::ConsoleCapture console;
  std::ostream* before = &consoleOut();
  ::testing::internal::CaptureStdout();
  const std::vector<ReplicateResult> stopped = runReplicates(scenario, 60, 3);
  const std::vector<ReplicateResult> after = runReplicates(warningScenario(), 3, 2);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(&consoleOut(), before);
  for (const ReplicateResult& result : stopped) {
    EXPECT_FALSE(result.fitted);
    EXPECT_TRUE(result.answers.empty());
  }
  for (const ReplicateResult& result : after) {
    EXPECT_TRUE(result.fitted);
    EXPECT_TRUE(result.fitWarned);
    EXPECT_EQ(result.answers.size(), 4u);
  }
}

TEST(RunReplicates, AFailureInAWorkerReachesTheCaller) {
  testing::ConsoleCapture console;
  std::ostream* before = &consoleOut();
  EXPECT_THROW(runReplicates(*findScenario("n50"),
                             40,
                             4,
                             [](std::int64_t finished) {
                               if (finished == 3) throw std::runtime_error("progress failed");
                             }),
               std::runtime_error);
  EXPECT_EQ(&consoleOut(), before);
}

}  // namespace
}  // namespace pctdiff
