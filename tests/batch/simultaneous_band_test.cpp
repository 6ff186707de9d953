// The simultaneous band over levels through the command: refused without
// the bootstrap's replicates or with one level, and in every output the
// same numbers, each band interval holding its pointwise interval.

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_runner.h"

namespace pctdiff::batch {
namespace {

std::string veteran() {
  return std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv";
}

// The options in `extra` follow the shared ones. No seed is passed, so tests that compare two runs
// rely on the command drawing the same replicates each time for the same options.
testing::CommandRun run(std::vector<std::string> extra) {
  std::vector<std::string> args = {veteran(),
                                   "--time=time",
                                   "--status=status",
                                   "--group=trt",
                                   "--covariates=karno,age",
                                   "--event-value=2",
                                   "--threads=2"};
  args.insert(args.end(), extra.begin(), extra.end());
  return testing::runAnalyse(args);
}

TEST(SimultaneousOption, IsRefusedWithoutTheBootstrapOrWithOneLevel) {
  // The cases are no --interval at all, an interval method other than calibrated, and the right
  // method with a single level.
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"--p=0.25,0.5", "--simultaneous"}, "--simultaneous needs --interval calibrated"},
      {{"--p=0.25,0.5", "--interval=test", "--simultaneous"},
       "--simultaneous needs --interval calibrated"},
      {{"--p=0.5", "--interval=calibrated", "--simultaneous"},
       "--simultaneous needs two or more levels in --p"},
  };
  for (const auto& c : cases) {
    const testing::CommandRun refused = run(c.args);
    EXPECT_EQ(refused.status, kAnalyseInputError);
    // A refusal must leave standard output empty, so that no partial result can be taken for an
    // answer.
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
  }
}

TEST(SimultaneousOption, TextCsvAndJsonGiveTheSameBandsAndLeaveThePointwiseAnswers) {
  // Three levels at two profiles make six queries, enough to tell a band per profile from one band
  // over everything.
  const std::vector<std::string> asked = {
      "--p=0.25,0.5,0.75", "--at=mean", "--at=karno=80", "--interval=calibrated", "--bootstrap=80"};
  std::vector<std::string> withBands = asked;
  withBands.push_back("--simultaneous");
  // Takes the arguments by value, so adding the format leaves `asked` and `withBands` as they were
  // for the later runs.
  const auto format = [](std::vector<std::string> args, const char* name) {
    args.push_back(std::string("--format=") + name);
    return run(args);
  };
  const testing::CommandRun json = format(withBands, "json");
  const testing::CommandRun plain = format(asked, "json");
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  nlohmann::json pointwise = nlohmann::json::parse(plain.out);
  EXPECT_FALSE(pointwise.contains("simultaneous"));
  const nlohmann::json& bands = document["simultaneous"];
  // One band per profile, in the order of the --at options, not one per query.
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0]["profile"], "mean");
  EXPECT_EQ(bands[1]["profile"], "karno=80");
  const nlohmann::json& queries = document["queries"];
  ASSERT_EQ(queries.size(), 6u);
  for (std::size_t q = 0; q < queries.size(); ++q) {
    SCOPED_TRACE("query " + std::to_string(q));
    const nlohmann::json& query = queries[q];
    // Queries come grouped by profile with the levels running inside, so the division finds the
    // band: queries 0 to 2 belong to band 0 and 3 to 5 to band 1.
    const nlohmann::json& band = bands[q / 3];
    EXPECT_EQ(band["levels"], 3);
    ASSERT_TRUE(band["critical_values"].is_array());
    // The common critical values are at least the query's own, and the
    // band's interval holds the pointwise one.
    EXPECT_GE(band["critical_values"][0].get<double>(), query["critical_values"][0].get<double>());
    // Index 0 holds the 95 % value and index 1 the 90 % value.
    EXPECT_GE(band["critical_values"][1].get<double>(), query["critical_values"][1].get<double>());
    for (const char* level : {"95", "90"}) {
      const nlohmann::json& own = query[std::string("ci") + level];
      const nlohmann::json& wide = query[std::string("simultaneous") + level];
      ASSERT_TRUE(own.is_array());
      ASSERT_TRUE(wide.is_array());
      // Reading the limits as double needs all of them closed, since an open limit is null in the
      // JSON and get<double> throws on null. The next test covers open limits.
      EXPECT_LE(wide[0].get<double>(), own[0].get<double>());
      EXPECT_GE(wide[1].get<double>(), own[1].get<double>());
    }
    // Every pointwise field is as without the band.
    nlohmann::json same = query;
    // With the band's own four keys erased, the whole query object must equal the one from the run
    // without --simultaneous. Any other field that the option changed or added would fail here.
    for (const char* key :
         {"simultaneous95", "simultaneous90", "simultaneous95_open", "simultaneous90_open"}) {
      same.erase(key);
    }
    EXPECT_EQ(same, pointwise["queries"][q]);
  }

  const testing::CommandRun csv = format(withBands, "csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::istringstream lines(csv.out);
  std::string header;
  std::getline(lines, header);
  // Searched as one contiguous piece, so it pins the order as well as the names: the band's
  // columns come directly after those of the calibrated interval.
  EXPECT_NE(
      header.find(",null_in_gap90,crit95_lower,crit95_upper,crit90_lower,crit90_upper,"
                  "wider_than_test95,wider_than_test90,lower_simultaneous95,upper_simultaneous95,"
                  "lower_simultaneous90,upper_simultaneous90,simultaneous_crit95,"
                  "simultaneous_crit90"),
      std::string::npos)
      << header;
  // Without the option no band column may appear, not even an empty one.
  EXPECT_EQ(format(asked, "csv").out.find("simultaneous"), std::string::npos);

  const testing::CommandRun text = format(withBands, "text");
  ASSERT_EQ(text.status, 0) << text.err;
  // The text stops before the numbers, so the critical values themselves are not pinned here.
  EXPECT_NE(text.out.find("Simultaneous band of profile \"karno=80\" over its 3 answered levels: "
                          "common critical values "),
            std::string::npos)
      << text.out;
  // Query 4 is the second level, p = 0.5, of the second profile: 4 = 3 + 1. Its limits are taken
  // from the JSON run and written through a stream with default formatting, so the text output
  // must show them with the same six significant digits.
  const auto lower = queries[4]["simultaneous95"][0].get<double>();
  const auto upper = queries[4]["simultaneous95"][1].get<double>();
  std::ostringstream expected;
  expected << "  simultaneous 95% interval: " << lower << " to " << upper << '\n';
  EXPECT_NE(text.out.find(expected.str()), std::string::npos) << text.out;
}

// Eight rows per group: at p = 0.25 the common critical value (the
// largest statistic over both levels) accepts every difference down to
// where the event times end, 1 - 19 = -18 (group 1's first event time less
// group 2's last), while the pointwise 95% interval, -9 to 16, is closed.
// The band's lower limit is then open in every output, never that last
// candidate printed as a limit.
const std::string kEightRowsEach =
    "time,status,group,x\n5,1,a,-0.8\n6,1,a,-0.9\n34,1,a,-0.7\n1,1,a,-0.0\n19,1,a,0.2\n"
    "6,1,a,-0.7\n121,1,a,1.0\n2,1,a,-1.0\n9,1,b,0.9\n3,0,b,-0.3\n3,0,b,-1.2\n6,1,b,0.4\n"
    "3,1,b,0.5\n19,1,b,-0.5\n43,0,b,0.1\n11,1,b,-1.7\n";

// The expected limits are differences of two event times in the data: -9 = 2 - 11, 16 = 19 - 3 and
// 28 = 34 - 6. Group b's row at 43 is censored, which is why its last event time is 19.
TEST(SimultaneousOption, ABandLimitWhereTheCandidatesEndIsOpenInEveryOutput) {
  const std::string path = testing::writeDataFile("eight.csv", kEightRowsEach);
  const auto format = [&](const char* name) {
    // The seed, the number of replicates and the thread count are fixed because the limits
    // expected below come from critical values that depend on the replicates drawn.
    return testing::runAnalyse({path,
                                "--time=time",
                                "--status=status",
                                "--group=group",
                                "--covariates=x",
                                "--p=0.25,0.5",
                                "--interval=calibrated",
                                "--bootstrap=60",
                                "--seed=7",
                                "--threads=1",
                                "--simultaneous",
                                std::string("--format=") + name});
  };
  const testing::CommandRun json = format("json");
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json query = nlohmann::json::parse(json.out)["queries"][0];
  EXPECT_EQ(query["ci95"], nlohmann::json::array({-9.0, 16.0}));
  EXPECT_EQ(query["ci95_open"], nlohmann::json::array({false, false}));
  // An open limit is null, with its flag true beside it; -18 must not appear as a number.
  EXPECT_EQ(query["simultaneous95"], nlohmann::json::array({nullptr, 28.0}));
  EXPECT_EQ(query["simultaneous95_open"], nlohmann::json::array({true, false}));

  const testing::CommandRun csv = format("csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::istringstream lines(csv.out);
  std::string header, row;
  std::getline(lines, header);
  std::getline(lines, row);
  const auto fields = [](const std::string& record) {
    std::vector<std::string> made;
    std::istringstream in(record);
    std::string field;
    while (std::getline(in, field, ',')) made.push_back(field);
    // getline yields nothing after a final comma, so "a,b," would give two fields. Adding the
    // empty third keeps the row as long as the header when its last column is empty. Quotes are
    // not handled, so neither line may hold a quoted comma.
    if (!record.empty() && record.back() == ',') made.emplace_back();
    return made;
  };
  const std::vector<std::string> names = fields(header);
  const std::vector<std::string> values = fields(row);
  ASSERT_EQ(names.size(), values.size()) << header << "\n" << row;
  // Looks a column up by its header name, so the checks do not depend on positions. A missing name
  // is reported as a failure because the empty string returned would otherwise satisfy the check
  // that lower_simultaneous95 is empty.
  const auto value = [&](const std::string& name) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (names[k] == name) return values[k];
    }
    ADD_FAILURE() << "no column " << name;
    return std::string();
  };
  EXPECT_EQ(value("lower_simultaneous95"), "");
  EXPECT_EQ(value("upper_simultaneous95"), "28");
  EXPECT_EQ(value("lower_simultaneous95_open"), "true");
  EXPECT_EQ(value("upper_simultaneous95_open"), "false");
  // The pointwise limit, -9, is closed at the same level, so the band's open flag must not spill
  // over to it.
  EXPECT_EQ(value("lower95_open"), "false");

  const testing::CommandRun text = format("text");
  ASSERT_EQ(text.status, 0) << text.err;
  // The words "not closed" stand where the lower limit would be printed, in place of -18.
  EXPECT_NE(text.out.find("  simultaneous 95% interval: not closed to 28\n"), std::string::npos)
      << text.out;
}

}  // namespace
}  // namespace pctdiff::batch
