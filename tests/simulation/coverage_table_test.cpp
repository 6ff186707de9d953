#include "simulation/coverage_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "coverage_fixture.h"
#include "support/golden_file.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

// Splits at every comma and knows no quoting. An empty field in the middle is kept, but one after
// a trailing comma is dropped, so a record ending in an empty field comes out one short.
std::vector<std::string> splitFields(const std::string& record) {
  std::vector<std::string> fields;
  std::istringstream in(record);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

std::vector<QuerySummary> twoSummaries() {
  const testing::HandMadeResults hand = testing::handMadeResults();
  std::vector<QuerySummary> summaries =
      summarizeReplicates(hand.scenario, hand.methods, hand.results);
  // Keeps the default method's summary only; its copy differs just in scenario and 95 % coverage.
  summaries.resize(1);
  summaries.push_back(summaries[0]);
  summaries[1].scenario = "other";
  // The sum is 0.30000000000000004, so a writer that stops at 15 digits would give 0.3 and fail
  // the exact comparison of the CSV test.
  summaries[1].level95.coverage = 0.1 + 0.2;  // a value with no short decimal form
  return summaries;
}

// Looks fields up by name, so the tests do not depend on the column order. An unknown name fails
// the test but returns 0, and the caller goes on with the first column.
std::size_t column(const std::string& name) {
  for (std::size_t i = 0; i < kCoverageCsvColumns.size(); ++i) {
    if (kCoverageCsvColumns[i] == name) return i;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

TEST(CoverageCsv, OneRecordPerSummaryWithNumbersThatReadBack) {
  const std::vector<QuerySummary> summaries = twoSummaries();
  std::ostringstream out;
  writeCoverageCsv(out, summaries);
  std::istringstream in(out.str());
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(splitFields(header), kCoverageCsvColumns);

  std::vector<std::vector<std::string>> records;
  std::string record;
  while (std::getline(in, record)) records.push_back(splitFields(record));
  ASSERT_EQ(records.size(), 2u);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::vector<std::string>& fields = records[r];
    const QuerySummary& s = summaries[r];
    // Must hold before any lookup, as column() gives indices into the full list of columns.
    ASSERT_EQ(fields.size(), kCoverageCsvColumns.size());
    EXPECT_EQ(fields[column("scenario")], s.scenario);
    EXPECT_EQ(fields[column("query")], "p=0.50");
    // Compared without a tolerance: the text has to read back as the same double.
    EXPECT_EQ(std::stod(fields[column("coverage95")]), s.level95.coverage);
    EXPECT_EQ(std::stod(fields[column("coverage90_se")]), s.level90.coverageError);
    EXPECT_EQ(std::stod(fields[column("below_lower95")]), s.level95.belowLower);
    EXPECT_EQ(std::stod(fields[column("above_upper90")]), s.level90.aboveUpper);
    EXPECT_EQ(std::stod(fields[column("true_difference")]), s.trueDifference);
    EXPECT_EQ(std::stod(fields[column("bias")]), s.bias);
    EXPECT_EQ(std::stod(fields[column("rmse")]), s.rmse);
    EXPECT_EQ(std::stod(fields[column("width90")]), s.level90.meanWidth);
    EXPECT_EQ(std::stod(fields[column("refused_share")]), s.refusedShare);
    EXPECT_EQ(std::stod(fields[column("no_interval90_share")]), s.no90Share);
    // Counts are compared as text, which also rules out forms such as 6.0.
    EXPECT_EQ(fields[column("replicates")], "6");
    EXPECT_EQ(fields[column("intervals95")], "4");
    EXPECT_EQ(fields[column("warned_fits")], "1");
    EXPECT_EQ(fields[column("method")], "double");
    EXPECT_EQ(std::stod(fields[column("point_outside95_share")]), 0.25);
  }
  // Precision must not lengthen simple values: 0.25 stays as it is, without padding zeros.
  EXPECT_EQ(records[0][column("coverage95")], "0.25");
}

TEST(CoverageText, AHeaderAndOneAlignedLinePerSummary) {
  std::ostringstream out;
  writeCoverageText(out, twoSummaries());
  std::istringstream in(out.str());
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  // rfind with position 0 tests whether the line starts with the word.
  EXPECT_EQ(lines[0].rfind("scenario", 0), 0u);
  EXPECT_EQ(lines[1].rfind("hand", 0), 0u);
  EXPECT_EQ(lines[2].rfind("other", 0), 0u);
  // Equal lengths stand for aligned columns. The scenario names have 4 and 5 letters, so missing
  // padding would show.
  EXPECT_EQ(lines[1].size(), lines[0].size());
  EXPECT_EQ(lines[2].size(), lines[0].size());
  // Coverage in percent with its standard error, the 90 % one, the true
  // difference and the refused share.
  EXPECT_NE(lines[1].find(" 25.0 (21.7)"), std::string::npos) << lines[1];
  // The errors in brackets are sqrt(0.25 * 0.75 / 4) = 21.7 % and sqrt(2 / 27) = 27.2 %.
  EXPECT_NE(lines[1].find(" 66.7 (27.2)"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(" 3.47 "), std::string::npos) << lines[1];
  // One refusal among five fitted replicates. The spaces around the number keep it from matching
  // inside a longer one.
  EXPECT_NE(lines[1].find(" 20.0 "), std::string::npos) << lines[1];
}

TEST(CoverageText, CalibrationFiguresForCalibratedIntervalsOnly) {
  const testing::HandMadeResults hand = testing::handMadeResults();
  std::ostringstream out;
  writeCoverageText(out, summarizeReplicates(hand.scenario, hand.methods, hand.results));
  const std::string text = out.str();
  const std::size_t second = text.find("\nhand");
  const std::size_t third = text.find("\nhand", second + 1);
  ASSERT_NE(third, std::string::npos) << text;
  const std::string byDefault = text.substr(second, third - second);
  const std::string calibrated = text.substr(third);
  EXPECT_NE(calibrated.find(" calibrated "), std::string::npos) << calibrated;
  // The median critical values of the 95 % limits 3.5 and 2.5, the
  // left-out share 32.5 % and the failed share 25 %, then the rejection
  // shares of both methods; the default line has dashes for the first six.
  EXPECT_NE(calibrated.find(" 3.50  2.50  2.25  1.75  32.5  25.0   33.3   66.7\n"),
            std::string::npos)
      << calibrated;
  EXPECT_EQ(byDefault.find(" 3.50 "), std::string::npos) << byDefault;
  const std::string defaultEnd = "     -     -     -     -     -     -   25.0   75.0";
  ASSERT_GE(byDefault.size(), defaultEnd.size());
  EXPECT_EQ(byDefault.substr(byDefault.size() - defaultEnd.size()), defaultEnd) << byDefault;
}

TEST(CoverageMarkdown, OneRowPerQueryWithTheMethodsSideBySide) {
  const testing::HandMadeResults hand = testing::handMadeResults();
  std::vector<QuerySummary> summaries =
      summarizeReplicates(hand.scenario, hand.methods, hand.results);
  summaries.push_back(summaries[0]);
  summaries.push_back(summaries[1]);
  summaries[2].query = "p=0.75";
  summaries[3].query = "p=0.75";
  summaries[3].level95.coverage = 0.5;
  std::ostringstream out;
  writeCoverageMarkdown(out, summaries);
  std::istringstream in(out.str());
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u) << out.str();
  EXPECT_EQ(lines[0], "Each cell: double / calibrated.");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2].rfind("| scenario | query | cens. % | true diff. | 95 % cover |", 0), 0u)
      << lines[2];
  EXPECT_NE(lines[2].find("| median c95 lower, upper / c90 lower, upper | left out % | failed % |"),
            std::string::npos)
      << lines[2];
  EXPECT_EQ(lines[3].rfind("|---|---|--:|", 0), 0u) << lines[3];
  // Coverage 25 % by the default method, 33.3 % by the calibrated one (of
  // three intervals, replicate 4's failed); the median critical values of the
  // calibrated one only.
  EXPECT_EQ(lines[4].rfind("| hand | p=0.50 | 25.0 | 3.47 | 25.0 / 33.3 |", 0), 0u) << lines[4];
  EXPECT_NE(lines[4].find("| 3.50, 2.50 / 2.25, 1.75 | 32.5 | 25.0 |"), std::string::npos)
      << lines[4];
  EXPECT_EQ(lines[5].rfind("| hand | p=0.75 | 25.0 | 3.47 | 25.0 / 50.0 |", 0), 0u) << lines[5];
}

// The three tables of the hand-made study, byte for byte: the columns'
// widths and order, the number formats, the dashes of the calibrated
// columns and the Markdown rules (tests/data/golden/simulation; see
// support/golden_file.h to rewrite them after a change made on purpose).
TEST(CoverageTables, EachTableIsItsGoldenFile) {
  const testing::HandMadeResults hand = testing::handMadeResults();
  std::vector<QuerySummary> summaries =
      summarizeReplicates(hand.scenario, hand.methods, hand.results);
  for (const QuerySummary& first : twoSummaries()) summaries.push_back(first);
  std::ostringstream text;
  writeCoverageText(text, summaries);
  EXPECT_TRUE(testing::matchesGolden(text.str(), "simulation/coverage.txt"));
  std::ostringstream csv;
  writeCoverageCsv(csv, summaries);
  EXPECT_TRUE(testing::matchesGolden(csv.str(), "simulation/coverage.csv"));
  std::ostringstream markdown;
  writeCoverageMarkdown(markdown, summaries);
  EXPECT_TRUE(testing::matchesGolden(markdown.str(), "simulation/coverage.md"));
}

// The tables of the hand-made marginal scenario: a scenario name wider
// than the text table's column widens it, survival figures have three
// decimals, a level without intervals shows dashes, and the Markdown
// line above the table names the methods of the rows that fewer methods
// answer.
TEST(CoverageTables, MarginalRowsAreTheirGoldenFiles) {
  const testing::HandMadeMarginal hand = testing::handMadeMarginal();
  const std::vector<QuerySummary> summaries =
      summarizeReplicates(hand.scenario, hand.methods, hand.results);
  std::ostringstream text;
  writeCoverageText(text, summaries);
  std::istringstream lines(text.str());
  std::string line;
  std::size_t width = 0;
  while (std::getline(lines, line)) {
    if (width == 0) width = line.size();
    EXPECT_EQ(line.size(), width) << line;
  }
  EXPECT_NE(text.str().find("hand-marginal-standardized survival t=2"), std::string::npos);
  EXPECT_TRUE(testing::matchesGolden(text.str(), "simulation/coverage-marginal.txt"));
  std::ostringstream markdown;
  writeCoverageMarkdown(markdown, summaries);
  EXPECT_EQ(markdown.str().rfind(
                "Each cell: double / calibrated (in rows that other methods answer: double).\n", 0),
            0u)
      << markdown.str();
  EXPECT_NE(
      markdown.str().find("| survival t=2 | 25.0 | 0.148 | 33.3 | 33.3+33.3 | - | 0.133 | - |"),
      std::string::npos)
      << markdown.str();
  EXPECT_TRUE(testing::matchesGolden(markdown.str(), "simulation/coverage-marginal.md"));
}

}  // namespace
}  // namespace pctdiff
