#include "simulation/coverage_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "coverage_fixture.h"

namespace pctdiff {
namespace {

TEST(SummarizeReplicates, EachKindOfResultCountsWhereItBelongs) {
  const testing::HandMadeResults hand = testing::handMadeResults();
  const std::vector<QuerySummary> summaries =
      summarizeReplicates(hand.scenario, hand.methods, hand.results);
  ASSERT_EQ(summaries.size(), 2u);
  const QuerySummary& s = summaries[0];
  EXPECT_EQ(s.scenario, "hand");
  EXPECT_EQ(s.query, "p=0.50");
  EXPECT_EQ(s.method, "double");
  EXPECT_NEAR(s.trueDifference, hand.truth, 1e-12);
  EXPECT_EQ(s.replicates, 6);
  EXPECT_EQ(s.fitted, 5);
  EXPECT_EQ(s.warnedFits, 1);
  EXPECT_DOUBLE_EQ(s.censoredShare, 0.25);
  EXPECT_DOUBLE_EQ(s.refusedShare, 0.2);
  EXPECT_DOUBLE_EQ(s.no95Share, 0.0);
  EXPECT_DOUBLE_EQ(s.no90Share, 0.2);

  // 95 %: replicate 1 covers, 2 and 4 lie above the truth, 3 below it.
  EXPECT_EQ(s.level95.intervals, 4);
  EXPECT_DOUBLE_EQ(s.level95.coverage, 0.25);
  EXPECT_DOUBLE_EQ(s.level95.coverageError, std::sqrt(0.25 * 0.75 / 4));
  EXPECT_DOUBLE_EQ(s.level95.belowLower, 0.5);
  EXPECT_DOUBLE_EQ(s.level95.aboveUpper, 0.25);
  EXPECT_DOUBLE_EQ(s.level95.meanWidth, (1.0 + 1.5 + 2.375 + 0.5) / 4);
  // Replicate 4's point difference 3 lies below its interval 3.5 to 4.
  EXPECT_DOUBLE_EQ(s.level95.pointOutside, 0.25);
  // 90 %: replicates 1 and 3 cover, 2 lies above; replicate 4 has none.
  EXPECT_EQ(s.level90.intervals, 3);
  EXPECT_DOUBLE_EQ(s.level90.coverage, 2.0 / 3);
  EXPECT_DOUBLE_EQ(s.level90.coverageError, std::sqrt(2.0 / 27));
  EXPECT_DOUBLE_EQ(s.level90.belowLower, 1.0 / 3);
  EXPECT_DOUBLE_EQ(s.level90.aboveUpper, 0.0);
  EXPECT_DOUBLE_EQ(s.level90.meanWidth, (0.625 + 1.0 + 2.0) / 3);
  EXPECT_DOUBLE_EQ(s.level90.pointOutside, 0.0);

  // Point differences 3.5, 4.2, 2.2 and 3 (single precision) of the four
  // replicates with both percentiles; the refused one has only Q1.
  const double errors[] = {3.5 - hand.truth,
                           (static_cast<double>(12.2f) - 8.0) - hand.truth,
                           (static_cast<double>(9.2f) - 7.0) - hand.truth,
                           3.0 - hand.truth};
  double sum = 0.0, squares = 0.0;
  for (const double error : errors) {
    sum += error;
    squares += error * error;
  }
  EXPECT_EQ(s.estimates, 4);
  EXPECT_NEAR(s.bias, sum / 4, 1e-12);
  EXPECT_NEAR(s.rmse, std::sqrt(squares / 4), 1e-12);
  // Calibration figures belong to calibrated intervals only.
  EXPECT_EQ(s.leftOutShare, 0.0);
  EXPECT_EQ(s.level95.medianCritical, 0.0);
}

// A marginal scenario: the survival query is summarized for the default
// method only, against the truth of the groups' survival, with 95 %
// intervals and none at 90 %.
TEST(SummarizeReplicates, WaldQueriesOfAMarginalScenarioByTheMethodsThatAnswerThem) {
  const testing::HandMadeMarginal hand = testing::handMadeMarginal();
  const std::vector<QuerySummary> summaries =
      summarizeReplicates(hand.scenario, hand.methods, hand.results);
  ASSERT_EQ(summaries.size(), 3u);
  EXPECT_EQ(summaries[0].method, "double");
  EXPECT_EQ(summaries[1].method, "calibrated");
  EXPECT_EQ(summaries[0].quantity, QueryQuantity::kPercentile);
  EXPECT_NEAR(summaries[0].trueDifference, 5.0 * std::log(2.0), 1e-12);
  const QuerySummary& s = summaries[2];
  EXPECT_EQ(s.query, "survival t=2");
  EXPECT_EQ(s.method, "double");
  EXPECT_EQ(s.estimand, Estimand::kMarginal);
  EXPECT_EQ(s.quantity, QueryQuantity::kSurvival);
  EXPECT_EQ(s.p, 0.0f);
  EXPECT_EQ(s.time, 2.0);
  EXPECT_NEAR(s.trueDifference, hand.survivalTruth, 1e-14);
  EXPECT_EQ(s.estimates, 3);
  EXPECT_EQ(s.level95.intervals, 3);
  EXPECT_DOUBLE_EQ(s.level95.coverage, 1.0 / 3);
  EXPECT_DOUBLE_EQ(s.level95.belowLower, 1.0 / 3);
  EXPECT_DOUBLE_EQ(s.level95.aboveUpper, 1.0 / 3);
  EXPECT_DOUBLE_EQ(s.level95.meanWidth, (0.15 + 0.14 + 0.11) / 3);
  EXPECT_EQ(s.level90.intervals, 0);
  EXPECT_EQ(s.no90Share, 1.0);
  EXPECT_NEAR(s.bias, (0.125 + 0.23 + 0.065) / 3 - hand.survivalTruth, 1e-12);
}

TEST(SummarizeReplicates, TheBootstrapOfCalibratedIntervals) {
  const testing::HandMadeResults hand = testing::handMadeResults();
  const QuerySummary s = summarizeReplicates(hand.scenario, hand.methods, hand.results)[1];
  EXPECT_EQ(s.method, "calibrated");
  EXPECT_EQ(s.estimates, 4);
  // Replicate 4's bootstrap failed: no interval at either level.
  EXPECT_DOUBLE_EQ(s.bootstrapFailedShare, 0.25);
  EXPECT_EQ(s.level95.intervals, 3);
  EXPECT_DOUBLE_EQ(s.no95Share, 0.2);
  EXPECT_DOUBLE_EQ(s.leftOutShare, (0.10 + 0.0 + 0.30 + 0.90) / 4);
  // The median of 2.5, 3 and +infinity, and of 1.9, 2 and 2.2.
  EXPECT_DOUBLE_EQ(s.level95.medianCritical, 3.0);
  EXPECT_DOUBLE_EQ(s.level90.medianCritical, 2.0);
  EXPECT_DOUBLE_EQ(s.level95.pointOutside, 0.0);
}

// The shares of the p-values that reject no difference, each method by its
// own rule: the test's below the level, the calibrated one's at most it.
TEST(SummarizeReplicates, RejectionsOfNoDifferenceByEachMethodsRule) {
  const testing::HandMadeResults hand = testing::handMadeResults();
  const std::vector<QuerySummary> s =
      summarizeReplicates(hand.scenario, hand.methods, hand.results);
  ASSERT_EQ(s.size(), 2u);
  // The test: 0.2, 0.05, 0.07, 0.01.
  EXPECT_EQ(s[0].tested, 4);
  EXPECT_DOUBLE_EQ(s[0].reject05Share, 0.25);
  EXPECT_DOUBLE_EQ(s[0].reject10Share, 0.75);
  // Calibrated: 0.2, 0.05, 0.07 (the failed bootstrap has none).
  EXPECT_EQ(s[1].tested, 3);
  EXPECT_DOUBLE_EQ(s[1].reject05Share, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(s[1].reject10Share, 2.0 / 3.0);
  // Every hand-made interval lies above 0: no rejection within one.
  EXPECT_EQ(s[0].reject05InsideShare, 0.0);
}

// A rejection at 5 % with 0 within the closed 95 % interval (in a gap, or
// at a limit the test does not accept) is counted apart; one with 0 beyond
// a limit is not.
TEST(SummarizeReplicates, RejectionsWithinTheIntervalAreCountedApart) {
  testing::HandMadeResults hand = testing::handMadeResults();
  hand.results.resize(3);
  SimulatedAnswer atLimit = testing::answered(7.0f, 6.0f, 0.0f, 3.0f, 0.5f, 2.5f);
  atLimit.pValue = 0.02;
  SimulatedAnswer beyond = testing::answered(7.0f, 6.0f, 0.5f, 3.0f, 0.75f, 2.5f);
  beyond.pValue = 0.01;
  SimulatedAnswer accepted = testing::answered(7.0f, 6.0f, -1.0f, 3.0f, -0.5f, 2.5f);
  accepted.pValue = 0.3;
  hand.results[0].methods[0].answers = {atLimit};
  hand.results[1].methods[0].answers = {beyond};
  hand.results[2].methods[0].answers = {accepted};
  const QuerySummary s = summarizeReplicates(hand.scenario, hand.methods, hand.results)[0];
  EXPECT_EQ(s.tested, 3);
  EXPECT_DOUBLE_EQ(s.reject05Share, 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(s.reject05InsideShare, 1.0 / 3.0);
}

TEST(SummarizeReplicates, ATruthOnALimitIsCovered) {
  testing::HandMadeResults hand = testing::handMadeResults();
  hand.scenario.group2 = hand.scenario.group1;  // true difference 0
  hand.results.resize(2);
  // The first answer's intervals end at the truth 0 and the second's start there, so both ends
  // must count as inside.
  hand.results[0].methods[0].answers = {testing::answered(7.0f, 7.5f, -1.0f, 0.0f, -0.5f, 0.0f)};
  hand.results[1].methods[0].answers = {testing::answered(7.0f, 6.0f, 0.0f, 2.0f, 0.0f, 1.0f)};
  const QuerySummary s = summarizeReplicates(hand.scenario, hand.methods, hand.results)[0];
  EXPECT_EQ(s.trueDifference, 0.0);
  EXPECT_EQ(s.level95.coverage, 1.0);
  EXPECT_EQ(s.level90.coverage, 1.0);
  EXPECT_EQ(s.level95.coverageError, 0.0);
}

// An open limit covers every truth beyond it: the test accepted every
// candidate on that side. Truth 0: the first interval misses it below but
// is open below, the second misses it above and is closed, the third is
// open above and covers it anyway.
TEST(SummarizeReplicates, AnOpenLimitCoversEveryTruthBeyondIt) {
  testing::HandMadeResults hand = testing::handMadeResults();
  hand.scenario.group2 = hand.scenario.group1;  // true difference 0
  hand.results.resize(3);
  SimulatedAnswer openBelow = testing::answered(7.0f, 6.0f, 1.0f, 3.0f, 1.5f, 2.5f);
  openBelow.open95 = {true, false};
  SimulatedAnswer closed = testing::answered(6.0f, 7.0f, -3.0f, -1.0f, -2.5f, -1.5f);
  SimulatedAnswer openAbove = testing::answered(6.0f, 7.0f, -3.0f, -1.0f, -2.5f, -1.5f);
  openAbove.open95 = {false, true};
  hand.results[0].methods[0].answers = {openBelow};
  hand.results[1].methods[0].answers = {closed};
  hand.results[2].methods[0].answers = {openAbove};
  const QuerySummary s = summarizeReplicates(hand.scenario, hand.methods, hand.results)[0];
  EXPECT_DOUBLE_EQ(s.level95.coverage, 2.0 / 3.0);
  EXPECT_EQ(s.level95.belowLower, 0.0);
  EXPECT_DOUBLE_EQ(s.level95.aboveUpper, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(s.level95.openShare, 2.0 / 3.0);
  // At 90 % every limit is closed: one miss below, two above.
  EXPECT_EQ(s.level90.coverage, 0.0);
  EXPECT_EQ(s.level90.openShare, 0.0);
}

TEST(SummarizeReplicates, NothingFittedGivesZerosNotNaN) {
  testing::HandMadeResults hand = testing::handMadeResults();
  ReplicateResult unfitted;
  unfitted.methods.resize(2);
  hand.results.assign(3, unfitted);
  const QuerySummary s = summarizeReplicates(hand.scenario, hand.methods, hand.results)[1];
  EXPECT_EQ(s.replicates, 3);
  EXPECT_EQ(s.fitted, 0);
  for (const double value : {s.refusedShare,
                             s.no95Share,
                             s.bias,
                             s.rmse,
                             s.level95.coverage,
                             s.level95.coverageError,
                             s.level90.meanWidth,
                             s.leftOutShare,
                             s.bootstrapFailedShare,
                             s.level95.medianCritical}) {
    EXPECT_EQ(value, 0.0);
  }
}

// Every figure of one calibrated query's summary against a table worked out
// by hand, on six replicates (truth T = 5 ln 2 = 3.4657, B = 100, four
// observations each):
//   replicate  Q1-Q2  95 % interval  90 % interval  c95, c90  left out  censored
//   1          4      3 to 5 covers  3.5 to 4.5 a.  2, 1.5    10        0
//   2 (warned) 3      1 to 3.25 b.   2 to 3.5 cov.  3, 2.5    20        1
//   3          4      2 to 6 covers  4.5 to 5 a.    2.5, 2    0         2
//   4          2      1.5 to 4 cov.  none           4, -      30        3
//   5          refused                                                  1
//   6          not fitted                                               1
// (a. = above the truth, b. = below it). Four 95 % critical values, so the
// median is the mean of the middle two, (2.5 + 3) / 2; three at 90 %.
TEST(SummarizeReplicates, EveryFigureOfASmallCalibratedRunAsWorkedOutByHand) {
  testing::HandMadeResults hand = testing::handMadeResults();
  const AnalysisMethod calibrated = hand.methods[1];
  hand.methods = {calibrated};
  hand.results.clear();
  struct Row {
    float Q1, Q2, lower95, upper95, lower90, upper90;
    bool has90;
    double crit95, crit90;
    int leftOut;
    int censored;
    bool warned;
  };
  const Row rows[] = {
      {10, 6, 3, 5, 3.5f, 4.5f, true, 2.0, 1.5, 10, 0, false},
      {9, 6, 1, 3.25f, 2, 3.5f, true, 3.0, 2.5, 20, 1, true},
      {8, 4, 2, 6, 4.5f, 5, true, 2.5, 2.0, 0, 2, false},
      {7, 5, 1.5f, 4, 0, 0, false, 4.0, 0.0, 30, 3, false},
  };
  for (const Row& row : rows) {
    SimulatedAnswer answer =
        testing::answered(row.Q1, row.Q2, row.lower95, row.upper95, row.lower90, row.upper90);
    if (!row.has90) answer.ci90 = {};
    answer.crit95 = row.crit95;
    answer.crit90 = row.crit90;
    answer.leftOut = row.leftOut;
    ReplicateResult result;
    result.censored = row.censored;
    result.methods = {MethodResult{true, row.warned, {answer}}};
    hand.results.push_back(result);
  }
  ReplicateResult refused;
  refused.censored = 1;
  refused.methods = {MethodResult{true, false, {SimulatedAnswer{}}}};
  hand.results.push_back(refused);
  ReplicateResult unfitted;
  unfitted.censored = 1;
  unfitted.methods = {MethodResult{}};
  hand.results.push_back(unfitted);

  const std::vector<QuerySummary> summaries =
      summarizeReplicates(hand.scenario, hand.methods, hand.results);
  ASSERT_EQ(summaries.size(), 1u);
  const QuerySummary& s = summaries[0];
  const double T = hand.truth;
  const double errors[] = {4 - T, 3 - T, 4 - T, 2 - T};
  double squares = 0.0;
  for (const double error : errors) squares += error * error;
  const struct {
    const char* figure;
    double actual;
    double expected;
  } figures[] = {
      {"replicates", static_cast<double>(s.replicates), 6},
      {"fitted", static_cast<double>(s.fitted), 5},
      {"warnedFits", static_cast<double>(s.warnedFits), 1},
      {"censoredShare", s.censoredShare, 8.0 / 24},
      {"refusedShare", s.refusedShare, 1.0 / 5},
      {"no95Share", s.no95Share, 0.0},
      {"no90Share", s.no90Share, 1.0 / 5},
      {"estimates", static_cast<double>(s.estimates), 4},
      {"bias", s.bias, 13.0 / 4 - T},
      {"rmse", s.rmse, std::sqrt(squares / 4)},
      {"bootstrapFailedShare", s.bootstrapFailedShare, 0.0},
      {"leftOutShare", s.leftOutShare, (0.1 + 0.2 + 0.0 + 0.3) / 4},
      {"95 intervals", static_cast<double>(s.level95.intervals), 4},
      {"95 coverage", s.level95.coverage, 0.75},
      {"95 coverageError", s.level95.coverageError, std::sqrt(0.75 * 0.25 / 4)},
      {"95 belowLower", s.level95.belowLower, 0.0},
      {"95 aboveUpper", s.level95.aboveUpper, 0.25},
      {"95 meanWidth", s.level95.meanWidth, (2 + 2.25 + 4 + 2.5) / 4},
      {"95 pointOutside", s.level95.pointOutside, 0.0},
      {"95 medianCritical", s.level95.medianCritical, 2.75},
      {"90 intervals", static_cast<double>(s.level90.intervals), 3},
      {"90 coverage", s.level90.coverage, 1.0 / 3},
      {"90 coverageError", s.level90.coverageError, std::sqrt(2.0 / 27)},
      {"90 belowLower", s.level90.belowLower, 2.0 / 3},
      {"90 aboveUpper", s.level90.aboveUpper, 0.0},
      {"90 meanWidth", s.level90.meanWidth, (1 + 1.5 + 0.5) / 3},
      {"90 pointOutside", s.level90.pointOutside, 1.0 / 3},
      {"90 medianCritical", s.level90.medianCritical, 2.0},
  };
  for (const auto& f : figures) {
    EXPECT_NEAR(f.actual, f.expected, 1e-14 * (1 + std::fabs(f.expected))) << f.figure;
  }
  EXPECT_EQ(s.nobs1, 2);
  EXPECT_EQ(s.nobs2, 2);
  EXPECT_EQ(s.p, 0.5f);
}

// The median of an even count is the mean of the middle two, whatever the
// order the values come in; of two values, their mean.
TEST(SummarizeReplicates, TheMedianOfAnEvenCountIsTheMeanOfTheMiddleTwo) {
  const struct {
    std::vector<double> criticals;
    double median;
  } cases[] = {
      {{1.0, 3.0}, 2.0},
      {{3.0, 1.0}, 2.0},
      {{4.0, 1.0, 3.0, 2.0}, 2.5},
      {{2.0, 2.0, 5.0, 9.0}, 3.5},
      {{1.0, std::numeric_limits<double>::infinity()}, std::numeric_limits<double>::infinity()},
      {{7.0}, 7.0},
  };
  for (const auto& c : cases) {
    testing::HandMadeResults hand = testing::handMadeResults();
    hand.methods = {hand.methods[1]};
    hand.results.clear();
    for (const double critical : c.criticals) {
      SimulatedAnswer answer = testing::answered(10, 6, 3, 5, 3.5f, 4.5f);
      answer.crit95 = critical;
      answer.crit90 = critical / 2;
      answer.limits = {critical, critical / 4, critical / 2, critical / 8};
      ReplicateResult result;
      result.methods = {MethodResult{true, false, {answer}}};
      hand.results.push_back(result);
    }
    const QuerySummary s = summarizeReplicates(hand.scenario, hand.methods, hand.results)[0];
    EXPECT_EQ(s.level95.medianCritical, c.median) << c.criticals.size() << " values";
    EXPECT_EQ(s.level90.medianCritical, c.median / 2) << c.criticals.size() << " values";
    EXPECT_EQ(s.level95.medianCriticalLower, c.median) << c.criticals.size() << " values";
    EXPECT_EQ(s.level95.medianCriticalUpper, c.median / 4) << c.criticals.size() << " values";
    EXPECT_EQ(s.level90.medianCriticalLower, c.median / 2) << c.criticals.size() << " values";
    EXPECT_EQ(s.level90.medianCriticalUpper, c.median / 8) << c.criticals.size() << " values";
  }
}

}  // namespace
}  // namespace pctdiff
