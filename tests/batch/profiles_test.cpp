// The levels of --p: lists and FROM:TO:STEP ranges, the ends each range
// check accepts and the first values it refuses; and a range as the
// command's CSV and JSON write it.

#include "batch/profiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch/batch_error.h"
#include "command_runner.h"

namespace pctdiff::batch {
namespace {

// The doubles of the texts, read as a person wrote them.
std::vector<double> written(const std::vector<const char*>& texts) {
  // strtod rounds each text once to its nearest double, so an expected level carries no error from
  // repeated adding or multiplying.
  std::vector<double> levels;
  for (const char* text : texts) levels.push_back(std::strtod(text, nullptr));
  return levels;
}

// Levels are compared as exact doubles, so a range computed by plain double arithmetic can miss by
// the last bit and fail here. A range stops at the last step not above TO: 0.1:0.94:0.2 ends at
// 0.9, since the next step would be 1.1.
TEST(ParseLevels, RangesGiveExactlyTheLevelsWrittenOut) {
  const struct {
    // The texts of one --p list, passed to parseLevels together, so one case can mix ranges and
    // single levels.
    std::vector<std::string> given;
    std::vector<double> levels;
  } cases[] = {
      {{"0.1:0.9:0.05"},
       written({"0.1",
                "0.15",
                "0.2",
                "0.25",
                "0.3",
                "0.35",
                "0.4",
                "0.45",
                "0.5",
                "0.55",
                "0.6",
                "0.65",
                "0.7",
                "0.75",
                "0.8",
                "0.85",
                "0.9"})},
      // 0.1 + 2 * 0.1 is 0.30000000000000004 in doubles.
      {{"0.1:0.3:0.1"}, written({"0.1", "0.2", "0.3"})},
      // The finest decimal of the three counts, also in exponent form.
      {{"0.125:0.875:0.25"}, written({"0.125", "0.375", "0.625", "0.875"})},
      {{" 0.5e-1 : 1.5E-1 : 5e-2 "}, written({"0.05", "0.1", "0.15"})},
      // TO not reached exactly, FROM = TO, a step beyond the range.
      {{"0.1:0.94:0.2"}, written({"0.1", "0.3", "0.5", "0.7", "0.9"})},
      {{"0.5:0.5:0.1"}, written({"0.5"})},
      {{"0.2:0.3:7"}, written({"0.2"})},
      {{"0.000000000000001:0.000000000000002:0.000000000000001"},
       written({"0.000000000000001", "0.000000000000002"})},
      // Mixed with single levels, in the order given.
      {{"0.05", "0.1:0.3:0.1", "0.95"}, written({"0.05", "0.1", "0.2", "0.3", "0.95"})},
  };
  for (const auto& c : cases) {
    // Names the case by its first text only; the mixed list therefore shows up as 0.05 in a
    // failure.
    SCOPED_TRACE(c.given.front());
    // Vector equality checks the count and the order as well as the values, with no tolerance.
    EXPECT_EQ(parseLevels(c.given), c.levels);
  }
  // The most levels a range may give, and one more.
  EXPECT_EQ(parseLevels({"0.0001:0.1:0.0001"}).size(), static_cast<std::size_t>(kMaxRangeLevels));
}

// The whole message is part of what is checked, including the quoted range and the part at fault.
// The count limit is met from just above: 0.0001 to 0.1001 by 0.0001 is 1001 levels, one more than
// the longest range accepted in the test before.
TEST(ParseLevels, ARangeOutsideTheLevelsOrMalformedIsAUsageError) {
  const struct {
    const char* given;
    const char* message;
  } cases[] = {
      {"0:0.5:0.1", "--p: \"0:0.5:0.1\": FROM \"0\" is not a level between 0 and 1 (0 < p < 1)"},
      {"0.1:1:0.1", "--p: \"0.1:1:0.1\": TO \"1\" is not a level between 0 and 1 (0 < p < 1)"},
      {"0.1:0.5:0", "--p: \"0.1:0.5:0\": STEP \"0\" is not positive"},
      {"0.1:0.5:-0.1", "--p: \"0.1:0.5:-0.1\": STEP \"-0.1\" is not positive"},
      {"0.5:0.49:0.01", "--p: \"0.5:0.49:0.01\": FROM is above TO"},
      {"0.1:0.5", "--p: \"0.1:0.5\": a range of levels is FROM:TO:STEP"},
      {"0.1:0.5:0.1:", "--p: \"0.1:0.5:0.1:\": a range of levels is FROM:TO:STEP"},
      {"0.1::0.1", "--p: \"0.1::0.1\": TO \"\" is empty"},
      {"a:0.5:0.1", "--p: \"a:0.5:0.1\": FROM \"a\" is not a number"},
      {"0.0001:0.1001:0.0001", "--p: \"0.0001:0.1001:0.0001\": gives 1001 levels, more than 1000"},
      {"0.1:0.2:0.0000000000000001", "--p: \"0.1:0.2:0.0000000000000001\": more than 15 decimals"},
  };
  for (const auto& c : cases) {
    try {
      parseLevels({c.given});
      // Reached only when parseLevels returns normally. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << c.given << ": no error";
    } catch (const UsageProblem& problem) {
      // Both sides would be char pointers without the std::string, and EXPECT_EQ would then
      // compare addresses instead of text.
      EXPECT_EQ(std::string(problem.what()), c.message);
    }
  }
}

// Runs the same range through the whole command twice, once per output format, so a level altered
// after parsing or while being written is caught too.
TEST(ParseLevels, ARangeReachesTheCsvAndTheJsonAsTheLevelsItMeans) {
  // Ten rows, five in each group, with one row of status 0 in each.
  const std::string data = testing::writeDataFile(
      "levels.csv",
      "time,status,trt,age\n5,1,a,40\n3,0,a,50\n8,1,a,45\n4,1,b,60\n6,0,b,55\n7,1,b,65\n"
      "9,1,a,52\n2,1,b,48\n10,1,a,44\n11,1,b,58\n");
  const std::vector<std::string> args = {data,
                                         "--time",
                                         "time",
                                         "--status",
                                         "status",
                                         "--group",
                                         "trt",
                                         "--covariates",
                                         "age",
                                         "--p",
                                         "0.1:0.3:0.1"};
  // Each run extends its own copy, so the shared arguments never hold two --format options.
  std::vector<std::string> csvArgs = args;
  csvArgs.insert(csvArgs.end(), {"--format", "csv"});
  const testing::CommandRun csv = testing::runAnalyse(csvArgs);
  // Stops here on a failed run and shows its error text, before the output is read.
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::vector<std::string> levels;
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    const std::size_t first = line.find(',');
    // Takes the second field, the text between the first two commas. In a row starting "x,0.1,y"
    // the commas are at 1 and 5, so 3 characters are taken from position 2.
    levels.push_back(line.substr(first + 1, line.find(',', first + 1) - first - 1));
  }
  // Compared as text, so a level written as 0.30000000000000004 would fail.
  EXPECT_EQ(levels, (std::vector<std::string>{"0.1", "0.2", "0.3"}));

  std::vector<std::string> jsonArgs = args;
  jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
  const testing::CommandRun json = testing::runAnalyse(jsonArgs);
  ASSERT_EQ(json.status, 0) << json.err;
  std::vector<double> parsed;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  for (const auto& query : document.at("queries")) {
    parsed.push_back(query.at("p").get<double>());
  }
  // Compared as numbers: any spelling that reads back to the same double passes, but the order and
  // count of the queries must match.
  EXPECT_EQ(parsed, written({"0.1", "0.2", "0.3"}));
}

}  // namespace
}  // namespace pctdiff::batch
