/*
 * Checks how drawnPage prepares a page before cairo sees it: numbers that are not finite are
 * dropped or replaced, and texts that are not drawable UTF-8 get replacement characters. Each test
 * spoils a sample page, then compares the fields of the page drawnPage returns with what should be
 * left. Two of the tests also hand the spoiled pages to drawPage on an image surface and look at
 * cairo's status, which ties the field rules to the failure they prevent.
 */
#include "plot/drawn_page.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "plot/page_drawing.h"
#include "sample_pages.h"

namespace pctdiff::plot {
namespace {

// NaN is unequal to itself, so a NaN left in a drawn list makes EXPECT_EQ on that list fail, while
// an infinity that is kept can be compared directly.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Draws every page on one image and says whether cairo is still well.
bool drawsCleanly(const std::vector<Page>& pages) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1000, 750);
  cairo_t* cr = cairo_create(surface);
  for (const Page& page : pages) drawPage(cr, page);
  // A cairo context keeps its first error, so one look after the loop covers all the pages. It
  // must come before cairo_destroy, which gives up the context.
  const bool well = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return well;
}

TEST(DrawnPage, ValuesThatAreNotNumbersAreLeftOut) {
  std::vector<Page> pages = samplePages();
  // A reference into pages, so the edits below reach the pages that are drawn.
  QueryPage& query = std::get<QueryPage>(pages[0]);
  query.group1.survival[2] = kNaN;
  query.group1.upper[1] = kInf;  // a step without a band, the curve goes on
  query.group1.censorTimes[1] = kNaN;
  query.group2.time[1] = kInf;
  query.group2.percentile = kNaN;
  query.group2.chord->toSurvival = -kInf;
  query.atRiskTimes[1] = kNaN;
  query.statistic->value[250] = kNaN;
  query.statistic->start[251] = -kInf;
  query.statistic->ci95 = Interval{kNaN, 4.0};
  query.statistic->difference = kInf;
  query.statistic->end = kNaN;
  query.statistic->high = kInf;
  SummaryPage& summary = std::get<SummaryPage>(pages[3]);
  summary.points[1].difference = kNaN;
  summary.points[2].ci90 = Interval{-kInf, kInf};
  summary.points[3].p = kNaN;
  // Drawn as they are, they would leave cairo's coordinates undefined.
  EXPECT_TRUE(drawsCleanly(pages));

  const QueryPage drawn = std::get<QueryPage>(drawnPage(pages[0]));
  EXPECT_EQ(drawn.group1.time, (std::vector<double>{1.0, 2.0}));
  // The NaN at index 2 ends the curve there: only the steps at 1.0 and 2.0 remain. The censoring
  // time 7.0 is still kept, though it lies after the last step left.
  EXPECT_EQ(drawn.group1.survival, (std::vector<double>{0.9, 0.7}));
  EXPECT_EQ(drawn.group1.lower, (std::vector<double>{0.8, 0.55}));
  // The infinite limit keeps its place, so the lists stay as long as the steps.
  EXPECT_EQ(drawn.group1.upper, (std::vector<double>{0.97, kInf}));
  EXPECT_EQ(drawn.group1.censorTimes, (std::vector<double>{1.5, 7.0}));
  EXPECT_EQ(drawn.group1.percentile, query.group1.percentile);
  EXPECT_TRUE(drawn.group1.chord);
  EXPECT_EQ(drawn.group2.time, std::vector<double>{0.5});
  EXPECT_FALSE(drawn.group2.percentile);
  EXPECT_FALSE(drawn.group2.chord);
  EXPECT_EQ(drawn.atRiskTimes, (std::vector<double>{0.0, 4.0, 6.0, 8.0}));
  // The count at the NaN time goes from both groups, so counts and times still match by index.
  EXPECT_EQ(drawn.group1.atRisk, (std::vector<int>{10, 6, 3, 1}));
  EXPECT_EQ(drawn.group2.atRisk, (std::vector<int>{10, 2, 0, 0}));
  ASSERT_TRUE(drawn.statistic);
  const StatisticProfile& statistic = *drawn.statistic;
  EXPECT_EQ(statistic.start.size(), query.statistic->start.size() - 1);
  EXPECT_EQ(statistic.value.size(), statistic.start.size());
  // A value that is NaN becomes infinity and its piece stays. A start that is not finite takes its
  // whole piece away, so old index 252 moves to 251.
  EXPECT_EQ(statistic.value[250], kInf);
  EXPECT_EQ(statistic.start[251], query.statistic->start[252]);
  EXPECT_EQ(statistic.value[251], query.statistic->value[252]);
  // An unusable end falls back to the last start, and an unusable high to that end.
  EXPECT_EQ(statistic.end, statistic.start.back());
  EXPECT_EQ(statistic.low, statistic.start.front());
  EXPECT_EQ(statistic.high, statistic.end);
  // One NaN limit removes the whole interval, although the other is 4.0.
  EXPECT_FALSE(statistic.ci95);
  EXPECT_TRUE(statistic.ci90);

  const SummaryPage drawnSummary = std::get<SummaryPage>(drawnPage(pages[3]));
  // Only a point without a usable p is dropped, and the next one moves up to index 3. A bad
  // difference or interval is cleared and its point stays.
  ASSERT_EQ(drawnSummary.points.size(), 8u);
  EXPECT_EQ(drawnSummary.points[1].p, 0.2);
  EXPECT_FALSE(drawnSummary.points[1].difference);
  EXPECT_TRUE(drawnSummary.points[1].ci95);
  EXPECT_FALSE(drawnSummary.points[2].ci90);
  EXPECT_EQ(drawnSummary.points[3].p, 0.5);
}

TEST(DrawnPage, ABandWithoutOneLimitPerStepIsLeftOut) {
  QueryPage page = answeredPage();
  // With three lower limits for four steps, both limit lists are emptied and the steps stay.
  page.group1.lower.pop_back();
  const QueryPage drawn = std::get<QueryPage>(drawnPage(page));
  EXPECT_EQ(drawn.group1.time.size(), 4u);
  EXPECT_TRUE(drawn.group1.lower.empty());
  EXPECT_TRUE(drawn.group1.upper.empty());
}

TEST(DrawnPage, TextsThatAreNotUtf8AreMadeReadable) {
  std::vector<Page> pages = samplePages();
  QueryPage& query = std::get<QueryPage>(pages[0]);
  // Malformed input gets one U+FFFD per byte: the two bytes of the cut sequence give two, the
  // three of the surrogate three. A hex escape takes in every hex digit after it, so a new case
  // with a letter from a to f right behind one needs a split literal.
  const struct {
    std::string given;
    std::string drawn;
  } cases[] = {
      // The first and last lead byte of each sequence length, and the
      // largest code point that is a character: kept.
      {"\x7f \xc2\x80 \xdf\xbf \xe0\xa0\x80 \xef\xbf\xbd \xf0\x90\x80\x80 \xf4\x8f\xbf\xbd",
       "\x7f \xc2\x80 \xdf\xbf \xe0\xa0\x80 \xef\xbf\xbd \xf0\x90\x80\x80 \xf4\x8f\xbf\xbd"},
      // Noncharacters, valid UTF-8 that cairo does not draw: one U+FFFD
      // each; their neighbours are kept.
      {"\xf4\x8f\xbf\xbf", "\uFFFD"},                  // U+10FFFF
      {"\xef\xbf\xbe \xef\xbf\xbf", "\uFFFD \uFFFD"},  // U+FFFE, U+FFFF
      {"\xf0\x9f\xbf\xbe", "\uFFFD"},                  // U+1FFFE
      {"\xef\xb7\x8f \xef\xb7\x90 \xef\xb7\xaf \xef\xb7\xb0",
       "\xef\xb7\x8f \uFFFD \uFFFD \xef\xb7\xb0"},  // U+FDCF, U+FDD0, U+FDEF, U+FDF0
      {"M\xe4nner", "M\uFFFDnner"},                 // Latin-1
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
    EXPECT_EQ(readableUtf8(c.given), c.drawn);
  }
  SummaryPage& summary = std::get<SummaryPage>(pages[2]);
  summary.group2 = "Frauen \xfc";
  EXPECT_EQ(std::get<SummaryPage>(drawnPage(pages[2])).group2, "Frauen \uFFFD");

  // Drawn as they were given, such texts would put cairo in an error state.
  query.title = "Profile \xff";
  // The label and time label of the last case and the Latin-1 group name are still in the pages,
  // so they are drawn here too.
  EXPECT_TRUE(drawsCleanly(pages));
  query.title = "Profile \xf4\x8f\xbf\xbf";
  // Each call makes its own context, so an error in the previous drawing cannot carry over.
  EXPECT_TRUE(drawsCleanly(pages));
}

}  // namespace
}  // namespace pctdiff::plot
