#include "plot/page_drawing.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "sample_pages.h"

namespace pctdiff::plot {
namespace {

TEST(DrawnPage, ValuesThatAreNotNumbersAreLeftOut) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<Page> pages = samplePages();
  QueryPage& query = std::get<QueryPage>(pages[0]);
  query.group1.survival[2] = nan;
  query.group2.time[1] = inf;
  query.time1 = nan;
  query.statistic->value[40] = nan;
  query.statistic->delta[41] = -inf;
  query.statistic->ci95 = Interval{nan, 4.0f};
  query.statistic->difference = inf;
  query.statistic->gridHigh = nan;
  SummaryPage& summary = std::get<SummaryPage>(pages[2]);
  summary.points[1].difference = nan;
  summary.points[2].ci90 = Interval{-inf, inf};
  // Drawn as they are, they would leave cairo's coordinates undefined.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1000, 750);
  cairo_t* cr = cairo_create(surface);
  for (const Page& page : pages) drawPage(cr, page);
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  const QueryPage drawn = std::get<QueryPage>(drawnPage(pages[0]));
  EXPECT_EQ(drawn.group1.time, (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(drawn.group1.survival, (std::vector<float>{0.9f, 0.7f}));
  EXPECT_EQ(drawn.group2.time, std::vector<float>{0.5f});
  EXPECT_FALSE(drawn.time1);
  EXPECT_EQ(drawn.time2, query.time2);
  ASSERT_TRUE(drawn.statistic);
  EXPECT_EQ(drawn.statistic->delta.size(), query.statistic->delta.size() - 1);
  EXPECT_EQ(drawn.statistic->value[40], inf);
  EXPECT_EQ(drawn.statistic->value[41], query.statistic->value[42]);
  EXPECT_FALSE(drawn.statistic->ci95);
  EXPECT_TRUE(drawn.statistic->ci90);
  EXPECT_EQ(drawn.statistic->gridLow, query.statistic->delta.front());
  EXPECT_EQ(drawn.statistic->gridHigh, query.statistic->delta.back());
  const SummaryPage drawnSummary = std::get<SummaryPage>(drawnPage(pages[2]));
  ASSERT_EQ(drawnSummary.points.size(), 3u);
  EXPECT_EQ(drawnSummary.points[1].p, 0.6f);
  EXPECT_FALSE(drawnSummary.points[1].ci90);
}

TEST(DrawnPage, TextsThatAreNotUtf8AreMadeReadable) {
  std::vector<Page> pages = samplePages();
  QueryPage& query = std::get<QueryPage>(pages[0]);
  const struct {
    std::string given;
    std::string drawn;
  } cases[] = {
      {"M\xe4nner", "M\uFFFDnner"},  // Latin-1
      {"M\xc3\xa4nner \u2212 \xf0\x9f\x98\x80", "M\xc3\xa4nner \u2212 \xf0\x9f\x98\x80"},
      {"cut \xe2\x88", "cut \uFFFD\uFFFD"},              // cut short
      {"\xc0\xaf", "\uFFFD\uFFFD"},                      // overlong
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    query.group1.label = c.given;
    query.timeLabel = c.given;
    const QueryPage drawn = std::get<QueryPage>(drawnPage(pages[0]));
    EXPECT_EQ(drawn.group1.label, c.drawn) << c.given;
    EXPECT_EQ(drawn.timeLabel, c.drawn) << c.given;
  }
  SummaryPage& summary = std::get<SummaryPage>(pages[2]);
  summary.group2 = "Frauen \xfc";
  EXPECT_EQ(std::get<SummaryPage>(drawnPage(pages[2])).group2, "Frauen \uFFFD");

  // Drawn as they were given, such texts would put cairo in an error state.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1000, 750);
  cairo_t* cr = cairo_create(surface);
  query.title = "Profile \xff";
  for (const Page& page : pages) drawPage(cr, page);
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace pctdiff::plot
