// What the pages draw, pinned: each kind of page drawn to SVG and compared
// with its golden file in tests/data/golden/plot (see
// support/golden_file.h to rewrite them after a change made on purpose).
// cairo writes the same SVG for the same drawing, so a golden file holds
// every line, point, fill and text placed on the page (see golden_svg.h).

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "golden_svg.h"
#include "sample_pages.h"
#include "support/golden_file.h"

namespace pctdiff::plot {
namespace {

// A query answered on a few steps: both curves with bands, censoring
// marks, percentile readings with chords, the numbers at risk and a
// statistic of a few pieces with both intervals, and a note.
QueryPage smallQuery() {
  QueryPage page = answeredPage();
  page.note =
      "Calibrated critical values: 4.12 (95 %) and 3.05 (90 %), from 200 bootstrap samples.";
  StatisticProfile& statistic = *page.statistic;
  statistic.start = {-3.0, -1.0, 0.5, 1.0, 2.0, 3.0, 4.5, 5.0};
  const double gap = std::numeric_limits<double>::infinity();
  statistic.value = {gap, 6.0, 3.0, 1.0, 0.2, 2.0, 3.5, 7.0};
  statistic.end = 6.0;
  statistic.low = -3.0;
  statistic.high = 6.0;
  statistic.crit95 = 4.12;
  statistic.crit90 = 3.05;
  statistic.ci95 = Interval{0.5, 5.0};
  statistic.ci90 = Interval{1.0, 4.5};
  return page;
}

// A refused query: no percentile readings, no statistic, the reason in
// the note; below the level 0.25, where the readings go above the line.
// Two steps have one band limit only, and no band.
QueryPage refusedQuery() {
  QueryPage page = smallQuery();
  page.group1.lower[1] = std::numeric_limits<double>::quiet_NaN();
  page.group2.upper[2] = std::numeric_limits<double>::infinity();
  page.p = 0.8;
  page.group1.percentile.reset();
  page.group1.chord.reset();
  page.group2.percentile = 2.9;
  page.group2.chord.reset();
  page.statistic.reset();
  page.note = "Refused: the adjusted curve of group 1 (A) stays above the level.";
  return page;
}

// A query without bands, censoring or numbers at risk.
QueryPage bareQuery() {
  QueryPage page = smallQuery();
  page.note.clear();
  for (StepCurve* curve : {&page.group1, &page.group2}) {
    curve->lower.clear();
    curve->upper.clear();
    curve->censorTimes.clear();
    curve->atRisk.clear();
  }
  page.atRiskTimes.clear();
  page.statistic->ci90.reset();
  return page;
}

// Summaries drawn as points with bars (one level without intervals) and
// as bands (one level refused).
SummaryPage pointsSummary() {
  SummaryPage page = summaryPage(4);
  page.subtitle = "95 % and 90 % intervals";
  page.points[2].ci95.reset();
  page.points[2].ci90.reset();
  return page;
}

SummaryPage bandsSummary() {
  SummaryPage page = summaryPage(9);
  page.note = "One level refused.";
  page.points[4] = {0.5, std::nullopt, std::nullopt, std::nullopt};
  page.points[6].ci90.reset();
  return page;
}

struct GoldenPage {
  const char* file;
  Page page;
};

TEST(GoldenPages, EachKindOfPageDrawsAsItsGoldenFile) {
  const GoldenPage cases[] = {
      {"plot/query.svg", smallQuery()},
      {"plot/refused-query.svg", refusedQuery()},
      {"plot/bare-query.svg", bareQuery()},
      {"plot/summary-points.svg", pointsSummary()},
      {"plot/summary-bands.svg", bandsSummary()},
  };
  for (const GoldenPage& golden : cases) {
    SCOPED_TRACE(golden.file);
    const std::string svg = drawnSvg(golden.page);
    // The same drawing writes the same file: what the golden file relies on.
    ASSERT_EQ(svg, drawnSvg(golden.page));
    EXPECT_TRUE(testing::matchesGolden(svg, golden.file));
  }
}

}  // namespace
}  // namespace pctdiff::plot
