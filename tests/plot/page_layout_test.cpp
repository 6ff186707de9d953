#include "plot/page_layout.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "sample_pages.h"

namespace pctdiff::plot {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A statistic of pieces of width 1 over [-1000, 600) with the values
// `value(delta)`, with the sample's critical values.
template <typename Value>
StatisticProfile statisticOver(Value value) {
  StatisticProfile statistic;
  for (int delta = -1000; delta < 600; ++delta) {
    statistic.start.push_back(delta);
    statistic.value.push_back(value(delta));
  }
  statistic.end = 600.0;
  statistic.low = -1000.0;
  statistic.high = 600.0;
  statistic.crit95 = 3.841459;
  statistic.crit90 = 2.705543;
  return statistic;
}

TEST(QueryLayout, TheStatisticPanelIsZoomedOnTheAcceptedRegionWithMargins) {
  const auto parabola = [](double delta) { return (delta - 30.0) * (delta - 30.0) / 100.0; };
  const struct {
    const char* name;
    std::optional<Interval> ci95;
    std::optional<Interval> ci90;
    double difference;
    double regionLow;  // what the axis must show, margins included
    double regionHigh;
  } cases[] = {
      {"both intervals",
       Interval{10.4, 49.6},
       Interval{13.6, 46.4},
       30.0,
       10.4 - 39.2,
       49.6 + 39.2},
      {"the difference beyond the interval",
       Interval{10.0, 20.0},
       std::nullopt,
       26.0,
       10.0 - 16.0,
       26.0 + 16.0},
      {"one candidate",
       Interval{30.0, 30.0},
       Interval{30.0, 30.0},
       30.0,
       30.0 - kStatisticPointMargin * 1600,
       30.0 + kStatisticPointMargin * 1600},
      // Without an interval, the candidates whose W lies within the axis,
      // which ends at three times the 95 % critical value: |delta - 30| <=
      // 33.95: the pieces from -3 to 63, which ends at 64.
      {"no interval", std::nullopt, std::nullopt, 30.0, -3.0 - 67.0, 64.0 + 67.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QueryPage page = answeredPage();
    page.statistic = statisticOver(parabola);
    page.statistic->ci95 = c.ci95;
    page.statistic->ci90 = c.ci90;
    page.statistic->difference = c.difference;
    const QueryLayout layout = queryLayout(page);
    ASSERT_TRUE(layout.statistic);
    const AxisTicks& axis = layout.statistic->x;
    EXPECT_LE(axis.lo, c.regionLow);
    EXPECT_GE(axis.hi, c.regionHigh);
    // Zoomed: the panel does not fall back to the full range.
    EXPECT_LT(axis.hi - axis.lo, 2.5 * (c.regionHigh - c.regionLow)) << axis.lo << " " << axis.hi;
    for (const std::optional<Interval>& interval : {c.ci95, c.ci90}) {
      if (!interval) continue;
      EXPECT_GT(layout.statistic->px(interval->lower), layout.statistic->left);
      EXPECT_LT(layout.statistic->px(interval->upper), layout.statistic->right);
    }
  }

  // With no candidate within the axis, and with none finite, the panel
  // shows the full range.
  for (const double level : {100.0, kInf}) {
    QueryPage page = answeredPage();
    page.statistic = statisticOver([level](double) { return level; });
    page.statistic->ci95.reset();
    page.statistic->ci90.reset();
    const QueryLayout layout = queryLayout(page);
    EXPECT_EQ(layout.statistic->x.lo, -1000.0) << level;
    EXPECT_EQ(layout.statistic->x.hi, 600.0) << level;
  }
}

TEST(QueryLayout, TheTimeAxisEndsWhereTheCurvesBecomeFlatOrAtTheLatestReading) {
  QueryPage page = answeredPage();
  QueryLayout layout = queryLayout(page);
  // Group 1 keeps its last value from 6 on, and is drawn up to its last
  // censoring time 7; group 2 ends at 3.
  EXPECT_EQ(layout.flatFrom, 6.0);
  EXPECT_EQ(layout.curvesEnd, 7.0);
  EXPECT_EQ(layout.curves.x.lo, 0.0);
  EXPECT_GE(layout.curves.x.hi, 6.0);
  EXPECT_LT(layout.curves.x.hi, 7.5);
  EXPECT_FALSE(queryLayout(std::get<QueryPage>(samplePages()[1])).statistic);

  // A later percentile time or chord end is taken in.
  page.group2.chord = Chord{3.0, 0.1, 9.0, 0.0};
  layout = queryLayout(page);
  EXPECT_EQ(layout.flatFrom, 9.0);
  EXPECT_GE(layout.curves.x.hi, 9.0);
  page.group2.chord.reset();
  page.group1.censorTimes.clear();
  page.group2.percentile = 12.5;
  layout = queryLayout(page);
  EXPECT_EQ(layout.flatFrom, 12.5);
  EXPECT_EQ(layout.curvesEnd, 12.5);
  EXPECT_GE(layout.curves.x.hi, 12.5);
}

// The table of numbers at risk stands under the curves' panel, its heading
// first and group 1's row above group 2's, and above the statistic's panel
// (canvas coordinates grow downwards), with or without that panel.
TEST(QueryLayout, TheAtRiskTableStandsBetweenThePanels) {
  for (const QueryPage& page : {answeredPage(), std::get<QueryPage>(samplePages()[1])}) {
    const QueryLayout layout = queryLayout(page);
    SCOPED_TRACE(layout.statistic ? "with the statistic" : "curves alone");
    EXPECT_GT(layout.atRiskHeadingBaseline, layout.curves.bottom);
    EXPECT_GT(layout.atRiskBaseline1, layout.atRiskHeadingBaseline);
    EXPECT_GT(layout.atRiskBaseline2, layout.atRiskBaseline1);
    if (layout.statistic) {
      EXPECT_LT(layout.atRiskBaseline2, layout.statistic->top);
      ASSERT_FALSE(layout.explanation.empty());
      EXPECT_LT(layout.atRiskBaseline2, layout.explanation.front().baseline);
    }
  }
}

TEST(SummaryLayout, TheAxisOfPCoversTheLevelsAsked) {
  const struct {
    std::vector<double> levels;
    double lo;  // the axis must start at or below this, within [0, 1]
    double hi;
  } cases[] = {
      {{0.4, 0.5, 0.6}, 0.4, 0.6},
      {{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}, 0.1, 0.9},
      {{0.005, 0.5, 0.995}, 0.005, 0.995},
  };
  for (const auto& c : cases) {
    SummaryPage page = summaryPage(0);
    for (const double p : c.levels) page.points.push_back({p, 1.0, std::nullopt, std::nullopt});
    const PanelFrame panel = summaryLayout(page);
    EXPECT_LT(panel.x.lo, c.lo);
    EXPECT_GT(panel.x.hi, c.hi);
    EXPECT_GE(panel.x.lo, 0.0);
    EXPECT_LE(panel.x.hi, 1.0);
    // Not always the whole of (0, 1): the levels fill most of the axis.
    EXPECT_GT(c.hi - c.lo, 0.75 * (panel.x.hi - panel.x.lo));
  }
  // The axis of differences takes in every interval and zero.
  const PanelFrame panel = summaryLayout(summaryPage(4));
  EXPECT_LE(panel.y.lo, 0.4 - 2.0);
  EXPECT_GE(panel.y.hi, 1.6 + 2.5);
}

TEST(SummaryLayout, ASimultaneousBandIsWithinTheAxisAndBelowItsOwnLegendRow) {
  SummaryPage page = summaryPage(4);
  const PanelFrame pointwise = summaryLayout(page);
  EXPECT_FALSE(hasSimultaneous(page));
  page.points[1].simultaneous95 = Interval{-40.0, 75.0};
  page.points[2].simultaneous90 = Interval{-30.0, 60.0};
  EXPECT_TRUE(hasSimultaneous(page));
  const PanelFrame panel = summaryLayout(page);
  EXPECT_LE(panel.y.lo, -40.0);
  EXPECT_GE(panel.y.hi, 75.0);
  // The band's legend row lies between the first row and the panel.
  EXPECT_GT(panel.top, kSummaryBandLegendBaseline);
  EXPECT_GT(panel.top, pointwise.top);
  EXPECT_EQ(panel.bottom, pointwise.bottom);
}

}  // namespace
}  // namespace pctdiff::plot
