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
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
  }
}

TEST(SimultaneousOption, TextCsvAndJsonGiveTheSameBandsAndLeaveThePointwiseAnswers) {
  const std::vector<std::string> asked = {
      "--p=0.25,0.5,0.75", "--at=mean", "--at=karno=80", "--interval=calibrated", "--bootstrap=80"};
  std::vector<std::string> withBands = asked;
  withBands.push_back("--simultaneous");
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
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0]["profile"], "mean");
  EXPECT_EQ(bands[1]["profile"], "karno=80");
  const nlohmann::json& queries = document["queries"];
  ASSERT_EQ(queries.size(), 6u);
  for (std::size_t q = 0; q < queries.size(); ++q) {
    SCOPED_TRACE("query " + std::to_string(q));
    const nlohmann::json& query = queries[q];
    const nlohmann::json& band = bands[q / 3];
    EXPECT_EQ(band["levels"], 3);
    ASSERT_TRUE(band["critical_values"].is_array());
    // The common critical values are at least the query's own, and the
    // band's interval holds the pointwise one.
    EXPECT_GE(band["critical_values"][0].get<double>(), query["critical_values"][0].get<double>());
    EXPECT_GE(band["critical_values"][1].get<double>(), query["critical_values"][1].get<double>());
    for (const char* level : {"95", "90"}) {
      const nlohmann::json& own = query[std::string("ci") + level];
      const nlohmann::json& wide = query[std::string("simultaneous") + level];
      ASSERT_TRUE(own.is_array());
      ASSERT_TRUE(wide.is_array());
      EXPECT_LE(wide[0].get<double>(), own[0].get<double>());
      EXPECT_GE(wide[1].get<double>(), own[1].get<double>());
    }
    // Every pointwise field is as without the band.
    nlohmann::json same = query;
    same.erase("simultaneous95");
    same.erase("simultaneous90");
    EXPECT_EQ(same, pointwise["queries"][q]);
  }

  const testing::CommandRun csv = format(withBands, "csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::istringstream lines(csv.out);
  std::string header;
  std::getline(lines, header);
  EXPECT_NE(
      header.find(",null_in_gap90,crit95_lower,crit95_upper,crit90_lower,crit90_upper,"
                  "wider_than_test95,wider_than_test90,lower_simultaneous95,upper_simultaneous95,"
                  "lower_simultaneous90,upper_simultaneous90,simultaneous_crit95,"
                  "simultaneous_crit90"),
      std::string::npos)
      << header;
  EXPECT_EQ(format(asked, "csv").out.find("simultaneous"), std::string::npos);

  const testing::CommandRun text = format(withBands, "text");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Simultaneous band of profile \"karno=80\" over its 3 answered levels: "
                          "common critical values "),
            std::string::npos)
      << text.out;
  const auto lower = queries[4]["simultaneous95"][0].get<double>();
  const auto upper = queries[4]["simultaneous95"][1].get<double>();
  std::ostringstream expected;
  expected << "  simultaneous 95% interval: " << lower << " to " << upper << '\n';
  EXPECT_NE(text.out.find(expected.str()), std::string::npos) << text.out;
}

}  // namespace
}  // namespace pctdiff::batch
