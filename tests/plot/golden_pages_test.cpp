// What the pages draw, pinned: each kind of page drawn to SVG and compared
// with its golden file in tests/data/golden/plot (see
// support/golden_file.h to rewrite them after a change made on purpose).
// cairo writes the same SVG for the same drawing, so a golden file holds
// every line, point, fill and text placed on the page; the outlines of the
// glyphs, which are the font's and not the drawing's, are left out.

#include <cairo-svg.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <sstream>
#include <string>

#include "plot/page_drawing.h"
#include "plot/page_layout.h"
#include "sample_pages.h"
#include "support/golden_file.h"

namespace pctdiff::plot {
namespace {

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// `svg` with each run of glyphs (one text) on one line: the first glyph
// with its place, the others by name only, since their places follow from
// the font's advances.
std::string textRunsJoined(const std::string& svg) {
  static const std::regex glyph(
      R"re(^  <use xlink:href="#(glyph[0-9]+-[0-9]+)" x="[^"]*" y="[^"]*"/>$)re");
  std::istringstream in(svg);
  std::string joined;
  std::string line;
  bool inRun = false;
  while (std::getline(in, line)) {
    std::smatch match;
    const bool isGlyph = std::regex_match(line, match, glyph);
    if (isGlyph && inRun) {
      joined.pop_back();
      joined += " " + match[1].str() + "\n";
      continue;
    }
    inRun = isGlyph;
    joined += line + "\n";
  }
  return joined;
}

// The page drawn on an SVG surface of the canvas's size, with the glyphs'
// outlines left out (their definitions are kept, empty, with their names),
// each text on one line (textRunsJoined), and the surface's number, which
// counts the surfaces made before, taken away.
std::string drawnSvg(const Page& page) {
  std::string svg;
  cairo_surface_t* surface =
      cairo_svg_surface_create_for_stream(appendTo, &svg, kPageWidth, kPageHeight);
  cairo_t* cr = cairo_create(surface);
  drawPage(cr, page);
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  static const std::regex outline(
      R"((<symbol overflow="visible" id="glyph[^"]*">)[\s\S]*?(</symbol>))");
  static const std::regex surfaceNumber(R"(surface[0-9]+)");
  return textRunsJoined(
      std::regex_replace(std::regex_replace(svg, outline, "$1$2"), surfaceNumber, "surface"));
}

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
