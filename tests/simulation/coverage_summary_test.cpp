/*
 * Checks how summarizeReplicates condenses per-replicate results into one summary for each query
 * and method. The first two tests work out their figures by hand from the six replicates of
 * handMadeResults, where the first summary belongs to the default method and the second to the
 * calibrated one. What matters is the denominator: some shares are taken over fitted replicates,
 * some over answered ones, and coverage over the intervals found. The last two tests replace
 * results to reach limits that touch the truth and denominators of zero.
 */
#include "simulation/coverage_summary.h"

#include <gtest/gtest.h>

#include <cmath>

#include "coverage_fixture.h"

namespace pctdiff {
namespace {

TEST(SummarizeReplicates, EachKindOfResultCountsWhereItBelongs) {
  const testing::HandMadeResults hand = testing::handMadeResults();
  const std::vector<QuerySummary> summaries =
      summarizeReplicates(hand.scenario, hand.methods, hand.results);
  // One query times two methods. This must stop the test on failure, because summaries[0] is read
  // next.
  ASSERT_EQ(summaries.size(), 2u);
  const QuerySummary& s = summaries[0];
  EXPECT_EQ(s.scenario, "hand");
  EXPECT_EQ(s.query, "p=0.50");
  EXPECT_EQ(s.method, "double");
  EXPECT_NEAR(s.trueDifference, hand.truth, 1e-12);
  EXPECT_EQ(s.replicates, 6);
  EXPECT_EQ(s.fitted, 5);
  EXPECT_EQ(s.warnedFits, 1);
  // One of four observations is censored in each replicate, so the share is 0.25 whether or not
  // the unfitted one counts.
  EXPECT_DOUBLE_EQ(s.censoredShare, 0.25);
  // Out of the 5 fitted replicates, not all 6: 1 / 5.
  EXPECT_DOUBLE_EQ(s.refusedShare, 0.2);
  // The refused replicate has no interval either but does not count here; the 1 / 5 at 90 % is
  // replicate 4 alone.
  EXPECT_DOUBLE_EQ(s.no95Share, 0.0);
  EXPECT_DOUBLE_EQ(s.no90Share, 0.2);

  // 95 %: replicate 1 covers, 2 and 4 lie above the truth, 3 below it.
  EXPECT_EQ(s.level95.intervals, 4);
  EXPECT_DOUBLE_EQ(s.level95.coverage, 0.25);
  // Binomial standard error sqrt(c (1 - c) / n), where n is the number of intervals found and not
  // of replicates.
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
  // Replicate 4 counts although it lacks a 90 % interval; bias and root mean squared error both
  // divide by this 4, not by 3.
  EXPECT_EQ(s.estimates, 4);
  EXPECT_NEAR(s.bias, sum / 4, 1e-12);
  EXPECT_NEAR(s.rmse, std::sqrt(squares / 4), 1e-12);
  // Calibration figures belong to calibrated intervals only.
  EXPECT_EQ(s.leftOutShare, 0.0);
  EXPECT_EQ(s.level95.meanCritical, 0.0);
}

TEST(SummarizeReplicates, TheBootstrapOfCalibratedIntervals) {
  const testing::HandMadeResults hand = testing::handMadeResults();
  const QuerySummary s = summarizeReplicates(hand.scenario, hand.methods, hand.results)[1];
  EXPECT_EQ(s.method, "calibrated");
  EXPECT_EQ(s.estimates, 4);
  // Replicate 4's bootstrap failed: no interval at either level.
  EXPECT_DOUBLE_EQ(s.bootstrapFailedShare, 0.25);
  EXPECT_EQ(s.level95.intervals, 3);
  // Over the 5 fitted replicates, while the failed share above is over the 4 answered ones.
  EXPECT_DOUBLE_EQ(s.no95Share, 0.2);
  // The failed replicate's 90 of 100 counts too: 1.30 / 4 = 0.325.
  EXPECT_DOUBLE_EQ(s.leftOutShare, (0.10 + 0.0 + 0.30 + 0.90) / 4);
  // The infinite critical value is left out of the mean.
  EXPECT_DOUBLE_EQ(s.level95.meanCritical, 2.75);
  // The 0 stored for replicate 4 stays out; with it the mean would be 6.1 / 4 = 1.525 instead of
  // 2.033.
  EXPECT_DOUBLE_EQ(s.level90.meanCritical, (1.9 + 2.0 + 2.2) / 3);
  EXPECT_DOUBLE_EQ(s.level95.pointOutside, 0.0);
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

TEST(SummarizeReplicates, NothingFittedGivesZerosNotNaN) {
  testing::HandMadeResults hand = testing::handMadeResults();
  ReplicateResult unfitted;
  // One entry per method is still needed, left at its default state of not fitted.
  unfitted.methods.resize(2);
  hand.results.assign(3, unfitted);
  // The calibrated summary is used so that the bootstrap averages face a zero denominator as well.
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
                             s.level95.meanCritical}) {
    // A NaN from 0 / 0 would fail here, since it compares unequal to everything.
    EXPECT_EQ(value, 0.0);
  }
}

}  // namespace
}  // namespace pctdiff
