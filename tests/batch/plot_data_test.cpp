/*
 * Checks that the plotted pages show the engine's own numbers. Most tests start from one fitted
 * study: a level is answered, a page is made from that answer, and the two are compared, mostly
 * for exact equality. The choice of sample points is also tried on a made-up grid without a study,
 * and a grid too large to walk on a small data set built in place. The last test passes pages of
 * both kinds to the file writer and counts what it wrote.
 */
#include "batch/plot_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/reference_study.h"
#include "numeric/distributions.h"
#include "plot/plot_files.h"

namespace pctdiff {
namespace {

// The study is made on the first call and shared by the later ones, so its cost is paid once per
// process. It is const, which keeps the tests independent of their order.
const testing::ReferenceStudy& veteran() {
  static const testing::ReferenceStudy study = testing::veteranStudy();
  return study;
}

// Filled by position: the tests expect the first two as the names of groups 1 and 2 and the third
// as the time label.
const PlotLabels kLabels{"standard", "test", "days", "mean"};

// One level with its answer and the page made from that answer, kept together so that a test can
// compare them.
struct Query {
  float p;
  QueryAnswer answer;
  plot::QueryPage page;
};

// Answers level p at the covariate means and draws the page from the result. Both steps get the
// same critical values; with different ones the sampled statistic would not cross them at the
// limits in the answer.
Query query(float p) {
  const testing::ReferenceStudy& study = veteran();
  const float crit95 = CHIIN(0.95f, 1.0f);
  const float crit90 = CHIIN(0.90f, 1.0f);
  Query result{p, answerQuery(study.fitted, study.means.data(), p, crit95, crit90), {}};
  // The page is made in a second step because it needs the finished answer.
  result.page =
      queryPage(study.fitted, study.means.data(), p, result.answer, crit95, crit90, kLabels);
  return result;
}

// The veteran levels of the tests, with the outcome each has at the means.
const struct {
  float p;
  // kNoDifference still has both times and a sampled statistic, but its page carries a note.
  // kRefusedGroup1 has neither the times nor the statistic, not even the time of group 2.
  QueryOutcome outcome;
} kLevels[] = {
    {0.005f, QueryOutcome::kRefusedGroup1},
    {0.1f, QueryOutcome::kAnswered},
    {0.25f, QueryOutcome::kAnswered},
    {0.5f, QueryOutcome::kAnswered},
    {0.75f, QueryOutcome::kAnswered},
    {0.95f, QueryOutcome::kNoDifference},
};

TEST(QueryPage, CurvesAndTimesAreTheEnginesWhateverTheOutcome) {
  const testing::ReferenceStudy& study = veteran();
  // The curves do not depend on p, so they are computed once, apart from any page, and must match
  // the page of each level exactly, the refused one included.
  const SurvivalSteps steps1 = survivalSteps(study.fitted, 1, study.means.data());
  const SurvivalSteps steps2 = survivalSteps(study.fitted, 2, study.means.data());
  ASSERT_EQ(steps1.time.size(), steps1.survival.size());
  // Guards against two empty curves passing as equal.
  ASSERT_GT(steps1.time.size(), 10u);
  for (const auto& level : kLevels) {
    SCOPED_TRACE(level.p);
    const Query q = query(level.p);
    // Asserted first, since the outcome decides which of the checks below apply.
    ASSERT_EQ(q.answer.outcome, level.outcome);
    EXPECT_EQ(q.page.p, level.p);
    EXPECT_EQ(q.page.group1.label, "standard");
    EXPECT_EQ(q.page.group2.label, "test");
    EXPECT_EQ(q.page.timeLabel, "days");
    EXPECT_EQ(q.page.group1.time, steps1.time);
    EXPECT_EQ(q.page.group1.survival, steps1.survival);
    EXPECT_EQ(q.page.group2.time, steps2.time);
    EXPECT_EQ(q.page.group2.survival, steps2.survival);
    if (level.outcome == QueryOutcome::kRefusedGroup1) {
      EXPECT_FALSE(q.page.time1);
      EXPECT_FALSE(q.page.time2);
      EXPECT_FALSE(q.page.statistic);
      // The first step already lies below 0.995.
      EXPECT_NE(q.page.note.find("group 1 (standard) falls below"), std::string::npos)
          << q.page.note;
      continue;
    }
    ASSERT_TRUE(q.page.time1 && q.page.time2);
    EXPECT_EQ(*q.page.time1, q.answer.Q1);
    EXPECT_EQ(*q.page.time2, q.answer.Q2);
    ASSERT_TRUE(q.page.statistic);
    EXPECT_EQ(q.page.statistic->difference, q.answer.Q1 - q.answer.Q2);
    // The note is empty exactly when the query was fully answered.
    EXPECT_EQ(q.page.note.empty(), level.outcome == QueryOutcome::kAnswered) << q.page.note;
  }
}

// Finds the accepted region again from the samples alone, as a reader of the plot would, and
// compares its ends with the limits in the answer. Levels without a complete answer are skipped.
TEST(QueryPage, SampledAcceptanceBeginsAndEndsAtThePrintedLimits) {
  const float crit95 = CHIIN(0.95f, 1.0f);
  const float crit90 = CHIIN(0.90f, 1.0f);
  for (const auto& level : kLevels) {
    if (level.outcome != QueryOutcome::kAnswered) continue;
    SCOPED_TRACE(level.p);
    const Query q = query(level.p);
    ASSERT_TRUE(q.page.statistic);
    const plot::StatisticProfile& statistic = *q.page.statistic;
    const DifferenceIntervals& limits = q.answer.intervals;
    // The veteran grid has about 20000 points, so the samples are spread.
    ASSERT_GT(limits.grid.NSTEP + 1, 4 * kStatisticSamples);
    ASSERT_EQ(statistic.delta.size(), statistic.value.size());
    EXPECT_GE(statistic.delta.size(), static_cast<std::size_t>(kStatisticSamples));
    // Four limits, each with a neighbour on either side, add at most 12 points to the evenly
    // spread ones.
    EXPECT_LE(statistic.delta.size(), static_cast<std::size_t>(kStatisticSamples) + 12);
    EXPECT_TRUE(std::is_sorted(statistic.delta.begin(), statistic.delta.end()));
    EXPECT_EQ(statistic.gridLow, limits.grid.DLO);
    EXPECT_EQ(statistic.gridHigh, limits.grid.DHI);

    const struct {
      float crit;
      float lower;
      float upper;
      std::optional<plot::Interval> drawn;
    } levels[] = {{crit95, limits.lower95, limits.upper95, statistic.ci95},
                  {crit90, limits.lower90, limits.upper90, statistic.ci90}};
    for (const auto& accepted : levels) {
      // A difference belongs to the interval when its statistic is at or below the critical value.
      const auto isAccepted = [&](float value) { return value <= accepted.crit; };
      const auto first = std::find_if(statistic.value.begin(), statistic.value.end(), isAccepted);
      // Searched from the back, so values rejected somewhere inside the region do not matter; only
      // its outer ends are compared.
      const auto last = std::find_if(statistic.value.rbegin(), statistic.value.rend(), isAccepted);
      // If one sample is accepted, the backward search has found one too, so this check covers
      // both.
      ASSERT_NE(first, statistic.value.end());
      const std::size_t firstIndex = static_cast<std::size_t>(first - statistic.value.begin());
      // Turns the distance from the back into an index from the front: with 10 values and a
      // distance of 2, 10 - 1 - 2 = 7.
      const std::size_t lastIndex =
          statistic.value.size() - 1 - static_cast<std::size_t>(last - statistic.value.rbegin());
      // The limits are grid points, so the sampled region starts and ends
      // exactly on them, and the samples beside them (their neighbours on
      // the grid) are rejected.
      EXPECT_EQ(statistic.delta[firstIndex], accepted.lower);
      EXPECT_EQ(statistic.delta[lastIndex], accepted.upper);
      // The lines below read the sample before the first accepted one and the sample after the
      // last. At index 0 the unsigned subtraction would wrap round.
      ASSERT_GT(firstIndex, 0u);
      ASSERT_LT(lastIndex + 1, statistic.value.size());
      // One grid step apart, not one sampling gap. The tolerance takes up the rounding of float
      // differences.
      EXPECT_NEAR(
          statistic.delta[firstIndex] - statistic.delta[firstIndex - 1], limits.grid.step, 1e-4);
      EXPECT_NEAR(
          statistic.delta[lastIndex + 1] - statistic.delta[lastIndex], limits.grid.step, 1e-4);
      ASSERT_TRUE(accepted.drawn);
      EXPECT_EQ(accepted.drawn->lower, accepted.lower);
      EXPECT_EQ(accepted.drawn->upper, accepted.upper);
    }
  }
}

TEST(QueryPage, AGridTooLargeHasTimesAndANoteButNoStatistic) {
  // Group 2's times lie some 10^8 units after group 1's, so the range of
  // differences needs more than 2^31 grid points.
  const int n1 = 6;
  const int n2 = 6;
  const std::vector<float> time = {1, 2, 3, 4, 5, 6, 3e8f, 4e8f, 5e8f, 6e8f, 7e8f, 8e8f};
  const std::vector<float> status = {1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1};
  const std::vector<float> covariate = {
      0.3f, 1.2f, -0.4f, 0.8f, 0.1f, -1.1f, 0.5f, -0.7f, 1.4f, 0.2f, -0.3f, 0.9f};
  // The data are laid out column by column with 12 values each: times, statuses, group numbers,
  // covariate. The rows of group 1 come first in each column, so the group column is six ones and
  // then six twos.
  std::vector<float> data;
  for (const std::vector<float>* column : {&time, &status}) {
    data.insert(data.end(), column->begin(), column->end());
  }
  for (int row = 0; row < n1 + n2; ++row) data.push_back(row < n1 ? 1.0f : 2.0f);
  data.insert(data.end(), covariate.begin(), covariate.end());
  Study loaded;
  const testing::ConsoleCapture console;
  buildStudy(n1, n2, 1, data.data(), loaded);
  FitOptions options;
  options.printLevel = 0;
  fitStudy(loaded, options);
  const FittedStudy study = makeFittedStudy(loaded);
  const float z[1] = {0.2f};
  const float p = 0.5f;
  const float crit95 = CHIIN(0.95f, 1.0f);
  const float crit90 = CHIIN(0.90f, 1.0f);
  const QueryAnswer answer = answerQuery(study, z, p, crit95, crit90);
  // The rest of the test means something only for this outcome. The times are found before the
  // grid is needed, so they must still reach the page.
  ASSERT_EQ(answer.outcome, QueryOutcome::kGridTooLarge);
  const plot::QueryPage page = queryPage(study, z, p, answer, crit95, crit90, kLabels);
  ASSERT_TRUE(page.time1 && page.time2);
  EXPECT_EQ(*page.time1, answer.Q1);
  EXPECT_EQ(*page.time2, answer.Q2);
  EXPECT_FALSE(page.statistic);
  EXPECT_NE(page.note.find("No intervals"), std::string::npos) << page.note;
  EXPECT_NE(page.subtitle.find("95 % interval none"), std::string::npos) << page.subtitle;
}

// The limits are placed at both ends of the grid on purpose. Grid points are numbered from 1 to
// NSTEP + 1, here 100000, so the neighbours 0 and 100001 must be left out.
TEST(StatisticSamplePoints, SpreadOverTheGridWithEveryLimitAndItsNeighbours) {
  DifferenceIntervals intervals;
  intervals.grid.DLO = -3.03f;
  intervals.grid.NSTEP = 99999;
  intervals.grid.DHI = intervals.grid.point(100000);
  intervals.found95 = true;
  intervals.lower95 = intervals.grid.point(1);  // the first grid point
  intervals.upper95 = intervals.grid.point(54321);
  intervals.found90 = true;
  intervals.lower90 = intervals.grid.point(777);
  intervals.upper90 = intervals.grid.point(100000);  // the last
  const std::vector<std::int64_t> points = statisticSamplePoints(intervals, 2000);
  EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));
  // In a sorted list equal values stand side by side, so this finds any point given twice, such as
  // a limit that is also one of the spread points.
  EXPECT_EQ(std::adjacent_find(points.begin(), points.end()), points.end());
  EXPECT_EQ(points.front(), 1);
  EXPECT_EQ(points.back(), 100000);
  EXPECT_GE(points.size(), 2000u);
  EXPECT_LE(points.size(), 2012u);
  // The four limits with those neighbours that exist: ten points, as the first and the last have
  // only one each.
  for (const std::int64_t m : {1, 2, 54320, 54321, 54322, 776, 777, 778, 99999, 100000}) {
    EXPECT_TRUE(std::binary_search(points.begin(), points.end(), m)) << m;
  }
  // The spread points leave no gap wider than an even share of the grid.
  for (std::size_t i = 1; i < points.size(); ++i) {
    // 2000 spread points leave 1999 gaps over 99999 steps. The integer division gives 50, and one
    // more allows for rounding, so no gap may exceed 51.
    EXPECT_LE(points[i] - points[i - 1], 99999 / 1999 + 1) << points[i];
  }

  // Now the grid has 50 points, fewer than the 2000 asked for, so each is returned once, from 1 to
  // 50.
  intervals.grid.NSTEP = 49;
  intervals.found95 = intervals.found90 = false;
  std::vector<std::int64_t> every(50);
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::int64_t>(i) + 1;
  EXPECT_EQ(statisticSamplePoints(intervals, 2000), every);
  // A grid marked as too large gives no points at all.
  intervals.grid.tooLarge = true;
  intervals.grid.NSTEP = 0;
  EXPECT_TRUE(statisticSamplePoints(intervals, 2000).empty());
}

// The summary has to sort the levels and drop those without times. The level 0.95 stays, although
// its outcome is kNoDifference, because both its times exist.
TEST(SummaryPage, ValuesAreTheAnswersInLevelOrder) {
  // Levels in the order a user might give them, one of them refused.
  const std::vector<float> levels = {0.75f, 0.005f, 0.25f, 0.95f, 0.5f};
  std::vector<QueryAnswer> answers;
  for (const float p : levels) answers.push_back(query(p).answer);
  const std::optional<plot::SummaryPage> page = summaryPage(levels, answers, kLabels);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->group1, "standard");
  EXPECT_EQ(page->group2, "test");
  EXPECT_EQ(page->timeLabel, "days");
  EXPECT_NE(page->note.find("p = 0.005"), std::string::npos) << page->note;
  // Indices into `levels` and `answers`, which run in parallel. Index 1, the refused 0.005, is
  // missing here and is named in the note instead.
  const std::vector<std::size_t> order = {2, 4, 0, 3};  // 0.25, 0.5, 0.75, 0.95
  ASSERT_EQ(page->points.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const plot::SummaryPoint& point = page->points[i];
    const QueryAnswer& answer = answers[order[i]];
    SCOPED_TRACE(point.p);
    EXPECT_EQ(point.p, levels[order[i]]);
    EXPECT_EQ(point.difference, answer.Q1 - answer.Q2);
    // A point without an interval is still a point; it just has no limits to draw.
    EXPECT_EQ(point.ci95.has_value(), answer.intervals.found95);
    EXPECT_EQ(point.ci90.has_value(), answer.intervals.found90);
    if (point.ci95) {
      EXPECT_EQ(point.ci95->lower, answer.intervals.lower95);
      EXPECT_EQ(point.ci95->upper, answer.intervals.upper95);
    }
    if (point.ci90) {
      EXPECT_EQ(point.ci90->lower, answer.intervals.lower90);
      EXPECT_EQ(point.ci90->upper, answer.intervals.upper90);
    }
  }
  // Two levels with a difference are too few for a summary.
  EXPECT_FALSE(summaryPage(
      {levels[0], levels[1], levels[2]}, {answers[0], answers[1], answers[2]}, kLabels));
}

TEST(PlotPages, VeteranPdfHasOnePagePerQueryThenTheSummary) {
  std::vector<float> levels;
  std::vector<QueryAnswer> answers;
  std::vector<plot::Page> pages;
  for (const auto& level : kLevels) {
    // Not const, so that the page can be moved out below. The answer is copied, as the summary
    // needs all the answers after the loop.
    Query q = query(level.p);
    levels.push_back(level.p);
    answers.push_back(q.answer);
    pages.emplace_back(std::move(q.page));
  }
  const std::optional<plot::SummaryPage> summary = summaryPage(levels, answers, kLabels);
  ASSERT_TRUE(summary);
  pages.emplace_back(*summary);
  // The process id in the name keeps test runs at the same time from writing to one file.
  const std::string path =
      ::testing::TempDir() + "pctdiff_veteran_" + std::to_string(::getpid()) + ".pdf";
  // A PDF takes all the pages in one file, so a single path comes back.
  EXPECT_EQ(plot::writePlots(pages, path), std::vector<std::string>{path});
  const std::string text = testing::readFile(path);
  std::filesystem::remove(path);
  // Six levels and the summary make seven pages. The refused level gets a page too.
  EXPECT_EQ(testing::pdfPageCount(text), static_cast<std::ptrdiff_t>(std::size(kLevels)) + 1);
}

}  // namespace
}  // namespace pctdiff
