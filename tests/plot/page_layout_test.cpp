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

namespace pctdiff::plot {
namespace {

// The canvases of the tests: the default page, one journal column (3.5 by
// 3 inches) and the smallest page.
const struct {
  const char* name;
  double widthPoints;
  double heightPoints;
  // Whether a page with a long title and note holds both panels, and the
  // curves alone.
  bool holdsBoth;
  bool holdsCurves;
} kPageSizes[] = {{"default", 750.0, 562.5, true, true},
                  {"3.5 x 3 in", 252.0, 216.0, false, true},
                  {"2 x 2 in", 144.0, 144.0, false, false}};

TEST(Canvas, TheSmallestTextStaysAtSevenPointsAndTheDefaultPageIsTheDefaultCanvas) {
  const Canvas standard = canvasFor(750.0, 562.5);
  EXPECT_EQ(standard.width, kPageWidth);
  EXPECT_EQ(standard.height, kPageHeight);
  EXPECT_EQ(pointsPerUnit(750.0, 562.5), 0.75);
  const Canvas column = canvasFor(252.0, 216.0);
  EXPECT_DOUBLE_EQ(pointsPerUnit(252.0, 216.0), 7.0 / 12.0);
  EXPECT_DOUBLE_EQ(column.width, 432.0);
  EXPECT_DOUBLE_EQ(column.height, 216.0 * 12.0 / 7.0);
  EXPECT_TRUE(isCompact(column));
  EXPECT_FALSE(isCompact(standard));
  for (const auto& size : kPageSizes) {
    EXPECT_GE(kTickSize * pointsPerUnit(size.widthPoints, size.heightPoints), kSmallestTextPoints)
        << size.name;
  }
}

// Every text the layout places, at the size it is written.
std::vector<double> placedSizes(const QueryLayout& layout) {
  std::vector<double> sizes;
  for (const std::vector<PlacedText>* lines : {&layout.heading.title,
                                               &layout.heading.subtitle,
                                               &layout.heading.note,
                                               &layout.explanation}) {
    for (const PlacedText& line : *lines) sizes.push_back(line.size);
  }
  for (const std::vector<LegendRow>* rows : {&layout.legend, &layout.statisticLegend}) {
    for (const LegendRow& row : *rows) sizes.push_back(kLabelSize * row.scale);
  }
  for (const AtRiskRow& row : layout.atRisk) {
    sizes.push_back(row.label.size);
    for (const PlacedText& count : row.counts) sizes.push_back(count.size);
  }
  return sizes;
}

// No text is shrunk below kTickSize: a long one is broken into lines
// that fit the canvas instead.
TEST(QueryLayout, NoTextIsSmallerThanTheTicksAndEveryLineFitsTheCanvas) {
  for (const auto& size : kPageSizes) {
    SCOPED_TRACE(size.name);
    QueryPage page = answeredPage();
    page.canvas = canvasFor(size.widthPoints, size.heightPoints);
    page.title =
        "Profile age=60,karno=80,diagtime=12,prior=10, p = 0.5 (survival level 0.5): "
        "\"a rather long group label\" \u2212 \"another long group label\"";
    page.note =
        "Calibrated critical values: 4.12 (95 %) and 3.05 (90 %), from 200 bootstrap "
        "samples; the bootstrap kept 190 of its 200 replicates.";
    const QueryLayout layout = queryLayout(page);
    for (const double textSize : placedSizes(layout)) EXPECT_GE(textSize, kTickSize - 1e-9);
    EXPECT_GT(layout.heading.title.size() + layout.heading.note.size(), 2u);
    for (const PlacedText& line : layout.heading.title) {
      EXPECT_GE(line.box.left, 0.0) << line.text;
      EXPECT_LE(line.box.right, page.canvas.width) << line.text;
    }
    // The panels keep their order down the page, each at least
    // kLeastPanelHeight high; where they do not fit under so long a
    // heading, the layout says so.
    EXPECT_LT(layout.legend.back().baseline, layout.curves.top);
    EXPECT_GE(layout.curves.bottom - layout.curves.top, kLeastPanelHeight - 1e-9);
    ASSERT_TRUE(layout.statistic);
    EXPECT_LT(layout.atRiskBaseline2, layout.statistic->top);
    EXPECT_GE(layout.statistic->bottom - layout.statistic->top, kLeastPanelHeight - 1e-9);
    EXPECT_EQ(layout.fits, size.holdsBoth);
    EXPECT_EQ(layout.fits, layout.statistic->bottom < page.canvas.height);
    // The value axes' labels fit in the two lines the margin holds, so
    // that none is shrunk.
    EXPECT_LE(layout.statisticLabel.size(), layout.fits ? 2u : 3u);
    page.statistic.reset();
    const QueryLayout alone = queryLayout(page);
    EXPECT_LE(alone.survivalLabel.size(), alone.fits ? 2u : 3u);
    EXPECT_EQ(alone.fits, size.holdsCurves);
    EXPECT_EQ(alone.fits, alone.atRiskBaseline2 < page.canvas.height);
  }
}

// The at-risk table's labels never touch its counts: long labels, wide
// counts and small canvases, each label's box against every count's box
// of both rows, from the layout the drawing writes them in.
TEST(QueryLayout, TheAtRiskLabelsNeverTouchTheCounts) {
  const struct {
    const char* name;
    std::string label1;
    std::string label2;
    std::vector<int> counts;
  } cases[] = {
      {"short labels, wide counts", "\"F\"", "\"M\"", {4350, 4100, 3000, 1200, 40}},
      {"display names", "Female", "Male", {4350, 4100, 3000, 1200, 40}},
      {"long names", "Placebo and standard care", "Treated", {120, 90, 40, 8, 1}},
      {"one digit", "\"1\"", "\"2\"", {9, 8, 6, 3, 1}},
  };
  for (const auto& size : kPageSizes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(size.name) + ", " + c.name);
      QueryPage page = answeredPage();
      page.canvas = canvasFor(size.widthPoints, size.heightPoints);
      page.group1.label = c.label1;
      page.group2.label = c.label2;
      page.group1.atRisk = c.counts;
      page.group2.atRisk = c.counts;
      const QueryLayout layout = queryLayout(page);
      ASSERT_EQ(layout.atRisk.size(), 2u);
      for (const AtRiskRow& labelled : layout.atRisk) {
        const Box& label = labelled.label.box;
        EXPECT_GE(label.left, 0.0) << labelled.label.text;
        for (const AtRiskRow& row : layout.atRisk) {
          ASSERT_FALSE(row.counts.empty());
          for (const PlacedText& count : row.counts) {
            EXPECT_FALSE(overlap(label, count.box))
                << labelled.label.text << " [" << label.left << ", " << label.right << "] and "
                << count.text << " [" << count.box.left << ", " << count.box.right << "]";
          }
        }
      }
      // Each count stands under its time.
      const std::vector<PlacedText>& counts = layout.atRisk[0].counts;
      for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_NEAR((counts[i].box.left + counts[i].box.right) / 2,
                    layout.curves.px(page.atRiskTimes[i]),
                    1e-6);
      }
    }
  }
}

TEST(QueryLayout, TheSurvivalAxisIsFittedToWhatIsDrawnOrAsAsked) {
  // Little mortality: the curves and bands stay above 0.72.
  QueryPage page = answeredPage();
  page.p = 0.1;
  page.group1.survival = {0.98, 0.95, 0.9, 0.8};
  page.group1.lower = {0.96, 0.9, 0.85, 0.74};
  page.group1.upper = {0.99, 0.97, 0.94, 0.86};
  page.group2.survival = {0.97, 0.93, 0.85, 0.78};
  page.group2.lower = {0.95, 0.9, 0.8, 0.72};
  page.group2.upper = {0.99, 0.96, 0.9, 0.84};
  page.group1.chord.reset();
  page.group2.chord.reset();
  const AxisTicks fitted = queryLayout(page).curves.y;
  EXPECT_LE(fitted.lo, 0.72);
  EXPECT_GE(fitted.lo, 0.6);
  EXPECT_EQ(fitted.hi, 1.0);
  EXPECT_EQ(fitted.ticks.front(), fitted.lo);
  // A level below the curves is taken in, so its line shows.
  page.p = 0.5;
  EXPECT_LE(queryLayout(page).curves.y.lo, 0.5);
  // As asked.
  page.survivalAxis = Interval{0.0, 1.0};
  const AxisTicks asked = queryLayout(page).curves.y;
  EXPECT_EQ(asked.lo, 0.0);
  EXPECT_EQ(asked.hi, 1.0);
  // Curves that fall to 0 keep the whole axis.
  EXPECT_EQ(queryLayout(answeredPage()).curves.y.lo, 0.0);
}

TEST(SummaryLayout, TheLineAtZeroIsInsideThePanelWhenZeroEndsTheDifferences) {
  for (const double sign : {1.0, -1.0}) {
    SummaryPage page = summaryPage(0);
    for (const double p : {0.25, 0.5, 0.75}) {
      page.points.push_back({p, sign * 10.0 * p, Interval{0.0, 0.0}, std::nullopt});
      page.points.back().ci95 = sign > 0 ? Interval{0.0, 20.0 * p} : Interval{-20.0 * p, 0.0};
    }
    const PanelFrame panel = summaryLayout(page);
    EXPECT_LT(panel.y.lo, 0.0) << sign;
    EXPECT_GT(panel.y.hi, 0.0) << sign;
    EXPECT_GT(panel.py(0.0), panel.top + 1.0);
    EXPECT_LT(panel.py(0.0), panel.bottom - 1.0);
  }
}

TEST(CensorMarks, MarksThatWouldMergeAreThinnedAndDistantOnesKept) {
  QueryPage page = answeredPage();
  const PanelFrame panel = queryLayout(page).curves;
  StepCurve curve = page.group1;
  // A thousand censorings on the flat stretch from 6 to 7, and three far
  // apart.
  curve.censorTimes.clear();
  for (int i = 0; i < 1000; ++i) curve.censorTimes.push_back(6.0 + i / 1000.0);
  const double unitsPerTime = (panel.right - panel.left) / (panel.x.hi - panel.x.lo);
  const std::vector<CensorMark> dense = censorMarks(panel, curve);
  EXPECT_LE(dense.size(), static_cast<std::size_t>(unitsPerTime / kCensorMarkSpacing) + 1);
  EXPECT_GE(dense.size(), static_cast<std::size_t>(unitsPerTime / kCensorMarkSpacing) / 2);
  for (std::size_t i = 1; i < dense.size(); ++i) {
    EXPECT_GE(dense[i].x - dense[i - 1].x, kCensorMarkSpacing);
  }
  curve.censorTimes = {1.5, 4.5, 7.0};
  EXPECT_EQ(censorMarks(panel, curve).size(), 3u);
  // Close in time but at heights far apart (across a step), both stay.
  curve.censorTimes = {1.999999, 2.0};
  EXPECT_EQ(censorMarks(panel, curve).size(), 2u);
}

}  // namespace
}  // namespace pctdiff::plot
