#include "plot/page_drawing.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "rendered_image.h"
#include "sample_pages.h"

namespace pctdiff::plot {
namespace {

TEST(DrawPage, EachBandLiesBetweenItsCurvesLimits) {
  QueryPage page = answeredPage();
  const RenderedImage image(page);
  const PanelFrame panel = queryLayout(page).curves;
  // Group 1 on the steps from 4 and from 6, group 2 on its first step,
  // where the other group has no band.
  EXPECT_TRUE(bandBetweenLimits(image, panel, 5.3, 0.3, 0.6, bluish));
  EXPECT_TRUE(bandBetweenLimits(image, panel, 6.5, 0.08, 0.36, bluish));
  EXPECT_TRUE(bandBetweenLimits(image, panel, 0.7, 0.68, 0.9, orangeish));

  // Without bands only the lines are left: the band's pixels are paper.
  page.group1.lower.clear();
  page.group1.upper.clear();
  const RenderedImage bare(page);
  EXPECT_FALSE(bluish(bare.at(panel.px(5.3), panel.py(0.35))));
  EXPECT_FALSE(bluish(bare.at(panel.px(5.3), panel.py(0.55))));
  EXPECT_TRUE(darkBlue(bare.at(panel.px(5.3), panel.py(0.45))));
}

// The area between the curves is shaded in the colour of the higher one,
// between them only, and up to tau only.
TEST(DrawPage, AnRmstPageShadesBetweenTheCurvesUpToTau) {
  const RmstPage page = rmstSample();
  const RenderedImage image(page);
  const PanelFrame panel = rmstLayout(page).curves;
  // Group 1 above from 3 to tau, group 2 above from 1 to 1.5.
  EXPECT_TRUE(bandBetweenLimits(image, panel, 3.3, 0.1, 0.5, bluish));
  EXPECT_TRUE(bandBetweenLimits(image, panel, 1.25, 0.6, 0.8, orangeish));
  EXPECT_FALSE(bluish(image.at(panel.px(1.25), panel.py(0.7))));
  // Just before tau and just after it, between the same two steps.
  const double pixel = (panel.x.hi - panel.x.lo) / (panel.right - panel.left);
  EXPECT_TRUE(bluish(image.at(panel.px(page.tau - 3 * pixel), panel.py(0.3))));
  for (const double after : {3 * pixel, 0.2, 0.45}) {
    const Rgb paper = image.at(panel.px(page.tau + after), panel.py(0.3));
    EXPECT_FALSE(bluish(paper) || orangeish(paper)) << "at tau + " << after;
  }
  // Without a horizon nothing is shaded.
  RmstPage without = page;
  without.tau = std::numeric_limits<double>::quiet_NaN();
  const RenderedImage bare(without);
  EXPECT_FALSE(bluish(bare.at(panel.px(3.3), panel.py(0.3))));
}

TEST(DrawPage, CensoringMarksStandOnTheCurve) {
  const QueryPage page = answeredPage();
  const RenderedImage image(page);
  const PanelFrame panel = queryLayout(page).curves;
  // Group 1 is censored at 4.5, on its step at 0.45: a tick of its line's
  // colour across the step, and only the light band beside it.
  const double x = panel.px(4.5);
  const double y = panel.py(0.45);
  for (const double offset : {-3.5, -2.5, 2.5, 3.5}) {
    EXPECT_TRUE(darkBlue(image.at(x, y + offset))) << offset;
    EXPECT_FALSE(darkBlue(image.at(x + 4, y + offset))) << offset;
  }
}

// The first and last pixel columns of the statistic panel's middle row
// that are in the accepted 95 % band.
struct GreenSpan {
  double first = -1.0;
  double last = -1.0;
};
GreenSpan greenSpan(const RenderedImage& image, const PanelFrame& panel) {
  GreenSpan span;
  const double y = (panel.top + panel.bottom) / 2;
  for (double x = panel.left + 1.5; x < panel.right - 1; x += 1.0) {
    if (!greenish(image.at(x, y))) continue;
    if (span.first < 0) span.first = x;
    span.last = x;
  }
  return span;
}

TEST(DrawPage, TheZoomedStatisticPanelShowsBothLimitsWithMargins) {
  const QueryPage page = answeredPage();
  const RenderedImage image(page);
  const PanelFrame panel = *queryLayout(page).statistic;
  const Interval& ci95 = *page.statistic->ci95;
  const GreenSpan span = greenSpan(image, panel);
  ASSERT_GT(span.first, 0.0);
  EXPECT_NEAR(span.first, panel.px(ci95.lower), 1.5);
  EXPECT_NEAR(span.last, panel.px(ci95.upper), 1.5);
  const double width = span.last - span.first;
  EXPECT_GE(span.first - panel.left, width - 2);
  EXPECT_GE(panel.right - span.last, width - 2);
}

TEST(DrawPage, TheStatisticPanelShadesOnlyTheAcceptedCandidatesOfAnInterval) {
  // W rises above both critical values on (2.0, 2.6), inside both
  // intervals: the accepted set has a gap, which the shading keeps.
  QueryPage page = answeredPage();
  StatisticProfile& statistic = *page.statistic;
  for (std::size_t i = 0; i < statistic.start.size(); ++i) {
    if (statistic.start[i] > 1.95 && statistic.start[i] < 2.55) statistic.value[i] = 5.0;
  }
  const RenderedImage image(page);
  const PanelFrame panel = *queryLayout(page).statistic;
  const double y = (panel.top + panel.bottom) / 2;
  for (double x = panel.px(2.0) + 2; x < panel.px(2.6) - 2; x += 1.0) {
    EXPECT_FALSE(greenish(image.at(x, y))) << "in the gap at " << x;
  }
  for (const double delta : {0.95, 1.5, 1.9, 2.7, 3.5, 4.05}) {
    EXPECT_TRUE(greenish(image.at(panel.px(delta), y))) << delta;
  }
  const GreenSpan span = greenSpan(image, panel);
  EXPECT_NEAR(span.first, panel.px(statistic.ci95->lower), 1.5);
  EXPECT_NEAR(span.last, panel.px(statistic.ci95->upper), 1.5);
}

// Whether any pixel of the panel's columns from x `from` to `to` is
// greenish (a band or a bar) or red (the line of the differences).
struct ColumnsHold {
  bool green = false;
  bool red = false;
};
ColumnsHold inColumns(const RenderedImage& image, const PanelFrame& panel, double from, double to) {
  ColumnsHold found;
  for (double x = from; x <= to; x += 1.0) {
    for (double y = panel.top + 1.5; y < panel.bottom - 1; y += 1.0) {
      const Rgb c = image.at(x, y);
      found.green = found.green || greenish(c);
      found.red = found.red || (c.red - c.green >= 80 && c.red - c.blue >= 80);
    }
  }
  return found;
}

TEST(DrawPage, ASummaryDrawsNothingAcrossALevelWithoutAnInterval) {
  // Nine levels, drawn as bands: p = 0.5 refused (no difference), or
  // without intervals (the line goes on through it, the bands do not).
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "refused" : "no interval");
    SummaryPage page = summaryPage(9);
    page.points[4].ci95.reset();
    page.points[4].ci90.reset();
    if (refused) page.points[4].difference.reset();
    const RenderedImage image(page);
    const PanelFrame panel = summaryLayout(page);
    const ColumnsHold gap = inColumns(image, panel, panel.px(0.4) + 6, panel.px(0.6) - 6);
    EXPECT_FALSE(gap.green);
    EXPECT_EQ(gap.red, !refused);
    const ColumnsHold before = inColumns(image, panel, panel.px(0.3) + 6, panel.px(0.4) - 6);
    EXPECT_TRUE(before.green);
    EXPECT_TRUE(before.red);
  }

  // Four levels, drawn as points with bars: nothing between the levels,
  // and only the point at the level without intervals.
  SummaryPage page = summaryPage(4);
  page.points[2].ci95.reset();
  page.points[2].ci90.reset();
  const RenderedImage image(page);
  const PanelFrame panel = summaryLayout(page);
  const ColumnsHold between = inColumns(image, panel, panel.px(0.2) + 12, panel.px(0.3) - 12);
  EXPECT_FALSE(between.green);
  EXPECT_FALSE(between.red);
  const ColumnsHold gap = inColumns(image, panel, panel.px(0.3) - 12, panel.px(0.3) + 12);
  EXPECT_FALSE(gap.green);
  EXPECT_TRUE(gap.red);
  EXPECT_TRUE(inColumns(image, panel, panel.px(0.2) - 2, panel.px(0.2) + 2).green);
}

}  // namespace
}  // namespace pctdiff::plot
