// Calibrated intervals through the command: the same bytes for any number
// of threads, the mirror image when the groups are swapped, the bootstrap's
// settings in every output, and a query with too few usable replicates.

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_runner.h"
#include "support/test_support.h"

namespace pctdiff::batch {
namespace {

// Sixty rows without randomness. As 37 and 97 share no factor, the times are distinct and lie
// between 3 and 99. Each arm gets thirty rows, six of them with status 0, and x runs from 0 to 10.
std::string studyText() {
  std::string csv = "time,status,arm,x\n";
  for (int i = 0; i < 60; ++i) {
    const int time = 3 + (i * 37) % 97;
    // For i = 3 the row is 17,1,A,6: 111 mod 97 is 14, plus 3 is 17, and 39 mod 11 is 6. For i = 5
    // it is 91,0,A,10.
    csv += std::to_string(time) + "," + (i % 5 == 0 ? "0" : "1") + "," + (i % 2 ? "A" : "B") + "," +
           std::to_string((i * 13) % 11) + "\n";
  }
  return csv;
}

testing::CommandRun run(const std::string& path, std::vector<std::string> extra) {
  std::vector<std::string> args = {path,
                                   "--time=time",
                                   "--status=status",
                                   "--group=arm",
                                   "--covariates=x",
                                   "--p=0.3,0.5",
                                   "--interval=calibrated",
                                   "--bootstrap=60"};
  // The extras follow the defaults, so a test may repeat an option such as --bootstrap, and the
  // later value is the one that counts.
  args.insert(args.end(), extra.begin(), extra.end());
  return testing::runAnalyse(args);
}

TEST(CalibratedRun, TheSameBytesForAnyNumberOfThreads) {
  const std::string path = testing::writeDataFile("calibrated.csv", studyText());
  const testing::CommandRun one = run(path, {"--threads=1", "--format=csv"});
  ASSERT_EQ(one.status, 0) << one.err;
  // Sixty replicates divide evenly by 2 but not by 7 (60 = 8 * 7 + 4), so an uneven share of the
  // work is covered as well.
  for (const char* threads : {"--threads=2", "--threads=7"}) {
    EXPECT_EQ(run(path, {threads, "--format=csv"}).out, one.out) << threads;
  }
  EXPECT_NE(run(path, {"--threads=1", "--format=csv", "--seed=5"}).out, one.out);
  std::remove(path.c_str());
}

TEST(CalibratedRun, SwappingTheGroupsMirrorsEveryAnswerAndKeepsTheCriticalValues) {
  const std::string path = testing::writeDataFile("calibrated.csv", studyText());
  const testing::CommandRun ab = run(path, {"--groups=A,B", "--format=json"});
  const testing::CommandRun ba = run(path, {"--groups=B,A", "--format=json"});
  ASSERT_EQ(ab.status, 0) << ab.err;
  ASSERT_EQ(ba.status, 0) << ba.err;
  const nlohmann::json u = nlohmann::json::parse(ab.out)["queries"];
  const nlohmann::json v = nlohmann::json::parse(ba.out)["queries"];
  ASSERT_EQ(u.size(), v.size());
  for (std::size_t q = 0; q < u.size(); ++q) {
    // This pair belongs to the query as a whole and stays in place when the groups are swapped,
    // unlike the pair by limit below, which changes ends.
    EXPECT_EQ(u[q]["critical_values"], v[q]["critical_values"]) << q;
    // Each limit's critical value: the lower limit's of one is the upper
    // limit's of the other.
    for (const char* level : {"ci95", "ci90"}) {
      EXPECT_EQ(u[q]["critical_values_by_limit"][level][0],
                v[q]["critical_values_by_limit"][level][1])
          << q << level;
      EXPECT_EQ(u[q]["critical_values_by_limit"][level][1],
                v[q]["critical_values_by_limit"][level][0])
          << q << level;
    }
    EXPECT_EQ(u[q]["bootstrap"], v[q]["bootstrap"]) << q;
    EXPECT_EQ(u[q]["time_group1"].get<double>(), v[q]["time_group2"].get<double>());
    // Compared exactly, with no tolerance: the swap may change the sign but not the last bit of a
    // result.
    EXPECT_EQ(u[q]["difference"].get<double>(), -v[q]["difference"].get<double>());
    for (const char* level : {"ci95", "ci90"}) {
      // Must stop the test here, because get<double>() on a null throws.
      ASSERT_FALSE(u[q][level].is_null()) << q << level;
      // Negating an interval also exchanges its ends: [-2, 5] for A - B becomes [-5, 2] for B - A,
      // so the lower limit of one is compared with minus the upper limit of the other.
      EXPECT_EQ(u[q][level][0].get<double>(), -v[q][level][1].get<double>()) << q;
      EXPECT_EQ(u[q][level][1].get<double>(), -v[q][level][0].get<double>()) << q;
    }
  }
  std::remove(path.c_str());
}

TEST(CalibratedRun, EveryOutputSaysHowTheIntervalsWereMade) {
  const std::string path = testing::writeDataFile("calibrated.csv", studyText());
  const testing::CommandRun json = run(path, {"--format=json", "--seed=77"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["method"]["interval"], "calibrated");
  EXPECT_EQ(document["method"]["bootstrap"], 60);
  EXPECT_EQ(document["method"]["seed"], 77);
  const nlohmann::json& query = document["queries"][0];
  // Read from the JSON and not fixed in the test; the CSV and text reports below must then show
  // this same count, which works because the three runs share the seed.
  const int kept = query["bootstrap"]["kept"].get<int>();
  // A replicate is either kept or left out for one of two reasons, so the three counts must add up
  // to the 60 requested.
  EXPECT_EQ(kept + query["bootstrap"]["left_out_fit"].get<int>() +
                query["bootstrap"]["left_out_level"].get<int>(),
            60);
  // The second critical value may equal the first but not exceed it.
  EXPECT_LE(query["critical_values"][1].get<double>(), query["critical_values"][0].get<double>());

  const testing::CommandRun csv = run(path, {"--format=csv", "--seed=77"});
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> header = pctdiff::testing::csvFields(line);
  // The first data line answers the same query as queries[0] in the JSON. Its fields are found by
  // header name, so the test does not depend on the order of the columns.
  std::getline(lines, line);
  const std::vector<std::string> fields = pctdiff::testing::csvFields(line);
  EXPECT_EQ(fields.at(pctdiff::testing::csvColumn(header, "interval")), "calibrated");
  EXPECT_EQ(fields.at(pctdiff::testing::csvColumn(header, "bootstrap")), "60");
  EXPECT_EQ(fields.at(pctdiff::testing::csvColumn(header, "seed")), "77");
  EXPECT_EQ(fields.at(pctdiff::testing::csvColumn(header, "replicates_kept")),
            std::to_string(kept));

  const testing::CommandRun text = run(path, {"--seed=77"});
  EXPECT_NE(text.out.find("60 replicates, seed 77"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  bootstrap: " + std::to_string(kept) + " of 60 replicates kept"),
            std::string::npos)
      << text.out;
  std::remove(path.c_str());
}

TEST(CalibratedRun, TooFewUsableReplicatesGiveBootstrapFailedAndAWarning) {
  // Group B has one event among ten rows: a third of its resamples have
  // none, and with the smallest B too few replicates remain.
  std::string csv = "time,status,arm,x\n";
  // Group A has an event in each row, group B just the one at time 4. Ten draws with replacement
  // from B miss that row with probability 0.9^10, about 0.35, or some 7 of 20 replicates.
  for (int i = 1; i <= 10; ++i) {
    csv += std::to_string(i) + ",1,A," + std::to_string(i % 3) + "\n";
    csv += std::to_string(i) + "," + (i == 4 ? "1" : "0") + ",B," + std::to_string(i % 4) + "\n";
  }
  const std::string path = testing::writeDataFile("one-event.csv", csv);
  // Takes the seed as a complete option, so the two runs differ in nothing else. The counts
  // expected below follow from the random stream: a change to the generator or to the order of
  // draws means choosing new seeds.
  const auto calibrated = [&](const char* seed) {
    return testing::runAnalyse({path,
                                "--time=time",
                                "--status=status",
                                "--group=arm",
                                "--covariates=x",
                                "--p=0.05",
                                "--interval=calibrated",
                                "--bootstrap=20",
                                seed,
                                "--format=json"});
  };
  // Seed 5 leaves 6 of the 20 replicates out (their group B has no event),
  // seed 4 exactly 5: a quarter, which earns no warning yet.
  const testing::CommandRun result = calibrated("--seed=5");
  // A failed bootstrap is the answer to a query, not an error of the command, so the exit status
  // remains 0 and the report is still written.
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json document = nlohmann::json::parse(result.out);
  const nlohmann::json& query = document["queries"][0];
  EXPECT_EQ(query["status"], "bootstrap_failed") << result.out;
  EXPECT_TRUE(query["ci95"].is_null());
  EXPECT_TRUE(query["critical_values"].is_null());
  // 14 kept and 6 left out make up the 20; 6 of 20 is 30 percent, above the quarter at which no
  // warning is given yet.
  EXPECT_EQ(query["bootstrap"]["kept"].get<int>(), 14);
  EXPECT_EQ(query["bootstrap"]["left_out_fit"].get<int>(), 6);
  EXPECT_NE(result.err.find("6 of 20 bootstrap replicates were left out"), std::string::npos)
      << result.err;
  EXPECT_EQ(document["fit"]["warnings"].size(), 1u);

  const testing::CommandRun quarter = calibrated("--seed=4");
  const nlohmann::json quarterQuery = nlohmann::json::parse(quarter.out)["queries"][0];
  EXPECT_EQ(quarterQuery["bootstrap"]["left_out_fit"].get<int>(), 5);
  // Searches for words of the warning matched above, so rewording that warning means changing both
  // checks; otherwise this one would pass whatever the command did.
  EXPECT_EQ(quarter.err.find("left out"), std::string::npos) << quarter.err;
  std::remove(path.c_str());
}

TEST(CalibratedRun, TheBootstrapsOptionsAreCheckedAtTheirBounds) {
  const std::string path = testing::writeDataFile("calibrated.csv", studyText());
  // The smallest accepted number of replicates; 19 on the next line is the first one refused.
  EXPECT_EQ(run(path, {"--bootstrap=20", "--threads=1"}).status, 0);
  EXPECT_EQ(run(path, {"--bootstrap=19"}).status, 1);
  EXPECT_EQ(run(path, {"--threads=0"}).status, 1);
  // The run helper asks for calibrated intervals in each call, so this checks that option together
  // with them.
  EXPECT_EQ(run(path, {"--as-dialogue"}).status, 1);
  std::remove(path.c_str());
}

// The calibrated interval says where it reaches beyond the test's: on
// the veteran study, the flags of every query against the test's own
// intervals, one warning for each query with a flag (on standard error
// and in the JSON), and a note in the text report.
TEST(CalibratedRun, SaysWhereItsIntervalReachesBeyondTheTests) {
  const std::vector<std::string> study = {std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv",
                                          "--time=time",
                                          "--status=status",
                                          "--group=trt",
                                          "--covariates=karno,age",
                                          "--event-value=2",
                                          "--p=0.25,0.5,0.75"};
  // Copies the common arguments on each call, so the options of one run do not carry over to the
  // next.
  auto with = [&study](std::vector<std::string> extra) {
    std::vector<std::string> args = study;
    args.insert(args.end(), extra.begin(), extra.end());
    return testing::runAnalyse(args);
  };
  // Without --interval the command gives the test's own intervals, the yardstick for the
  // calibrated run.
  const testing::CommandRun test = with({"--format=json"});
  const testing::CommandRun calibrated =
      with({"--format=json", "--interval=calibrated", "--bootstrap=200"});
  ASSERT_EQ(test.status, 0) << test.err;
  ASSERT_EQ(calibrated.status, 0) << calibrated.err;
  const nlohmann::json u = nlohmann::json::parse(test.out)["queries"];
  const nlohmann::json v = nlohmann::json::parse(calibrated.out);
  int flagged = 0;
  for (std::size_t q = 0; q < u.size(); ++q) {
    const nlohmann::json& answer = v["queries"][q];
    // The flags and the critical values by limit belong to calibrated runs; here they must be
    // null, not false or empty.
    EXPECT_TRUE(u[q]["wider_than_test"].is_null()) << q;
    EXPECT_TRUE(u[q]["critical_values_by_limit"].is_null()) << q;
    bool any = false;
    for (std::size_t level = 0; level < 2; ++level) {
      const char* key = level == 0 ? "ci95" : "ci90";
      const nlohmann::json& mine = answer[key];
      const nlohmann::json& theirs = u[q][key];
      // Recomputes the flag from the two intervals. A missing calibrated interval is never beyond;
      // one that exists where the test has none always is. Otherwise one limit outside is enough:
      // [-5, 90] against [-3, 95] counts, since -5 < -3. The null checks come first because
      // reading a number from null throws.
      const bool beyond =
          !mine.is_null() && (theirs.is_null() || mine[0].get<double>() < theirs[0].get<double>() ||
                              mine[1].get<double>() > theirs[1].get<double>());
      EXPECT_EQ(answer["wider_than_test"][level].get<bool>(), beyond) << q << key;
      // A query flagged at both levels still counts once, matching the single warning it gets.
      any = any || beyond;
    }
    if (!any) continue;
    ++flagged;
    // Messages number queries from 1, so q = 0 looks for "query 1 (". The parenthesis keeps query
    // 1 from matching query 10.
    const std::string named = "query " + std::to_string(q + 1) + " (";
    EXPECT_NE(calibrated.err.find(named), std::string::npos) << calibrated.err;
  }
  // Without a flagged query the checks on warnings would pass with nothing tested.
  EXPECT_GT(flagged, 0);
  int warnings = 0;
  for (const auto& text : v["fit"]["warnings"]) {
    if (text.get<std::string>().find("reaches beyond the test's") != std::string::npos) ++warnings;
  }
  // Equal totals rule out a second warning for one query and a warning for a query without a flag.
  EXPECT_EQ(warnings, flagged);
  const testing::CommandRun text = with({"--interval=calibrated", "--bootstrap=200"});
  EXPECT_NE(text.out.find("interval reaches beyond the test's: a critical value of a limit lies "
                          "above the chi-squared point"),
            std::string::npos)
      << text.out;
}

}  // namespace
}  // namespace pctdiff::batch
