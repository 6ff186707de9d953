// Studies so small that a level accepts a single difference only: one row
// per group, and three rows per group where the 90 % level accepts only the
// pair of the last steps. No output reports such a point as an interval.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "batch/analysis_result.h"
#include "batch/csv_writer.h"
#include "batch/json_writer.h"
#include "batch/plot_writer.h"
#include "batch/profiles.h"
#include "batch/study_table.h"
#include "batch/text_writer.h"

namespace pctdiff::batch {
namespace {

// One row per group: each curve has one step, a single time, so the test
// pairs the two event times at the difference 100 - 1027 = -927 only.
const std::string kOneRowEach = "time,status,group,x\n100,1,a,1\n1027,1,b,2\n";
// Three rows per group, at p = 0.75: group a has events at 17 and 19, group
// b at 3 and 30. At 95 % the pairs (1, 2) and (2, 2) are accepted,
// [17 - 30, 19 - 30) and the point 19 - 30; at 90 % only the pair of the
// last steps (2, 2), the point -11.
const std::string kThreeRowsEach =
    "time,status,group,x\n19,1,a,2.5\n18,0,a,0.8\n17,1,a,2.9\n7,0,b,2.8\n30,1,b,2.3\n3,1,b,0.2\n";

AnalysisReport analysed(const std::string& data, double p, AnalysisRequest request = {}) {
  std::istringstream in(data);
  ColumnChoice choice;
  choice.time = "time";
  choice.status = "status";
  choice.group = "group";
  choice.covariates = {"x"};
  StudyTable table = readStudyTable(in, "study.csv", choice);
  request.profiles = parseProfiles({"mean"}, table);
  request.levels = {p};
  AnalysisResult result = runAnalysis(table, request);
  return reportOf(std::move(table), std::move(result));
}

std::string textOf(const AnalysisReport& result) {
  std::ostringstream out;
  writeText(result, out);
  return out.str();
}

std::vector<std::string> csvRow(const AnalysisReport& result) {
  std::ostringstream out;
  writeCsv(result, out);
  std::istringstream lines(out.str());
  std::string header;
  std::string row;
  std::getline(lines, header);
  std::getline(lines, row);
  std::vector<std::string> fields;
  std::istringstream items(row);
  for (std::string field; std::getline(items, field, ',');) fields.push_back(field);
  return fields;
}

nlohmann::json jsonQuery(const AnalysisReport& result) {
  std::ostringstream out;
  writeJson(result, out);
  return nlohmann::json::parse(out.str())["queries"][0];
}

std::string plotNote(const AnalysisReport& result) {
  const std::vector<plot::Page> pages = analysisPlotPages(result, PlotChoices{});
  return std::get<plot::QueryPage>(pages.at(0)).note;
}

// CSV columns of the one covariate's table.
constexpr std::size_t kLower95 = 7, kUpper95 = 8, kLower90 = 9, kUpper90 = 10, kStatus = 11,
                      kIn95 = 12, kIn90 = 13, kLower95Open = 22, kUpper95Open = 23,
                      kLower90Open = 24;

TEST(SinglePointIntervals, OneRowPerGroupHasNoIntervalAtEitherLevel) {
  const AnalysisReport result = analysed(kOneRowEach, 0.5);
  const QueryResult& query = result.queries.at(0);
  EXPECT_EQ(query.difference, -927.0);
  EXPECT_FALSE(query.ci95);
  EXPECT_FALSE(query.ci90);
  EXPECT_EQ(query.singlePoint95, -927.0);
  EXPECT_EQ(query.singlePoint90, -927.0);
  EXPECT_STREQ(statusWord(query), "no_interval");

  const std::string text = textOf(result);
  for (const char* line :
       {"  95% interval: none (the test accepts only the single difference -927 at this level: "
        "too few steps of the curves near it for an interval)\n",
        "  90% interval: none (the test accepts only the single difference -927 at this level: "
        "too few steps of the curves near it for an interval)\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("-927 to -927"), std::string::npos) << text;

  const std::vector<std::string> row = csvRow(result);
  ASSERT_GT(row.size(), kIn90);
  for (const std::size_t column : {kLower95, kUpper95, kLower90, kUpper90, kIn95, kIn90}) {
    EXPECT_EQ(row[column], "") << column;
  }
  EXPECT_EQ(row[kStatus], "no_interval");

  const nlohmann::json json = jsonQuery(result);
  EXPECT_TRUE(json["ci95"].is_null()) << json;
  EXPECT_TRUE(json["ci90"].is_null()) << json;
  EXPECT_TRUE(json["difference_in_ci95"].is_null()) << json;
  EXPECT_EQ(json["status"], "no_interval");

  // One row per group: each reading rests on one at risk, which the note
  // adds.
  EXPECT_EQ(plotNote(result),
            "Only the single difference -927 is accepted at 95 % and 90 %, which is no interval."
            "  *: read where fewer than 10 are at risk (\"a\" on 1, \"b\" on 1).");
}

// Also a small study at a late level whose 95% interval is open below: the
// accepted differences reach -13 = 17 - 30, group 1's first event time
// less group 2's last, the smallest difference of the event times, so the
// lower limit is where the candidates end, not where the test closes.
TEST(SinglePointIntervals, ThreeRowsPerGroupKeepTheNinetyFiveAndDropTheNinetyPoint) {
  const AnalysisReport result = analysed(kThreeRowsEach, 0.75);
  const QueryResult& query = result.queries.at(0);
  ASSERT_TRUE(query.ci95);
  EXPECT_EQ(query.ci95->lower, -13.0);
  EXPECT_EQ(query.ci95->upper, -11.0);
  EXPECT_TRUE(query.open95.lower);
  EXPECT_FALSE(query.open95.upper);
  EXPECT_FALSE(query.ci90);
  EXPECT_EQ(query.singlePoint90, -11.0);
  EXPECT_STREQ(statusWord(query), "ok");

  const std::string text = textOf(result);
  for (const char* line :
       {"  95% interval: not closed to -11\n",
        "  note: the 95% interval's lower limit is not closed: the test accepts every difference "
        "down to -13, the smallest difference of the event times, beyond which there is no "
        "candidate\n",
        "  90% interval: none (the test accepts only the single difference -11 at this level: "
        "too few steps of the curves near it for an interval)\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }

  const std::vector<std::string> row = csvRow(result);
  ASSERT_GT(row.size(), kIn90);
  EXPECT_EQ(row[kLower95], "");
  EXPECT_EQ(row[kUpper95], "-11");
  EXPECT_EQ(row[kLower95Open], "true");
  EXPECT_EQ(row[kUpper95Open], "false");
  EXPECT_EQ(row[kLower90Open], "");
  EXPECT_EQ(row[kLower90], "");
  EXPECT_EQ(row[kUpper90], "");
  EXPECT_EQ(row[kIn90], "");
  EXPECT_EQ(row[kStatus], "ok");

  const nlohmann::json json = jsonQuery(result);
  EXPECT_EQ(json["ci95"], nlohmann::json::array({nullptr, -11.0}));
  EXPECT_EQ(json["ci95_open"], nlohmann::json::array({true, false}));
  EXPECT_TRUE(json["ci90_open"].is_null()) << json;
  EXPECT_TRUE(json["ci90"].is_null()) << json;

  EXPECT_EQ(plotNote(result).rfind(
                "Only the single difference -11 is accepted at 90 %, which is no interval.  *: "
                "read where fewer than 10 are at risk (",
                0),
            0u)
      << plotNote(result);
}

TEST(SinglePointIntervals, CalibratedCriticalValuesGiveNoSinglePointEither) {
  for (const std::string& data : {kOneRowEach, kThreeRowsEach}) {
    for (const double p : {0.25, 0.5, 0.75}) {
      AnalysisRequest request;
      request.interval = IntervalMethod::kCalibrated;
      request.bootstrap.replicates = 40;
      request.bootstrap.threads = 1;
      const AnalysisReport result = analysed(data, p, request);
      for (const QueryResult& query : result.queries) {
        for (const std::optional<Limits>& limits : {query.ci95, query.ci90}) {
          if (limits) {
            EXPECT_LT(limits->lower, limits->upper) << data << " p " << p;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pctdiff::batch
