// The marginal profiles, the target rows and the answers at fixed times
// on the command line: the refusals before any work (a table of cases),
// the reading of --target, and where the answers go.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_runner.h"
#include "support/test_support.h"

namespace pctdiff::batch {
namespace {

using testing::CommandRun;
using testing::runAnalyse;
using testing::writeDataFile;

// Group "a" is followed up to 10, group "b" to 11; score is 1, 2 or 3.
const std::string kStudy =
    "time,status,trt,age,score\n"
    "5,2,a,40,1\n3,1,a,50,2\n8,2,a,45,3\n4,2,b,60,2\n6,1,b,55,1\n7,2,b,65,3\n"
    "9,2,a,52,2\n2,2,b,48,3\n10,2,a,44,1\n11,2,b,58,1\n";

// Builds the command line for the study: events are status 2, so status 1 is a censoring, and
// score is a factor as well as a covariate, so its values are levels. The options of a test come
// last.
std::vector<std::string> studyArgs(const std::string& path, std::vector<std::string> extra) {
  std::vector<std::string> args = {path,
                                   "--time",
                                   "time",
                                   "--status",
                                   "status",
                                   "--group",
                                   "trt",
                                   "--covariates",
                                   "age,score",
                                   "--factors",
                                   "score",
                                   "--event-value",
                                   "2"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// In the options and messages of a case: the paths of the files it writes.
const std::string kDataMark = "<data>";
const std::string kTargetMark = "<target>";
// Stands for an output file that a refused run must not create; the test checks that it does not
// exist afterwards.
const std::string kOutMark = "<out>";

// Puts the real paths in place of the marks, in options and expected messages alike. The paths are
// known only at run time, whereas the table of cases is written with the marks. Text without a
// mark comes back unchanged.
std::string withPaths(std::string text,
                      const std::string& data,
                      const std::string& target,
                      const std::string& out) {
  for (const auto& [mark, path] :
       {std::pair{kDataMark, data}, std::pair{kTargetMark, target}, std::pair{kOutMark, out}}) {
    // Replaces each occurrence, as one text may name the same path more than once.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), path);
      // Continues behind the inserted path, so the path itself is not searched and a mark inside
      // it could not make the loop endless.
      at += path.size();
    }
  }
  return text;
}

// Each request must fail in the same way: exit status 1, nothing on standard output, no file
// created, the --target file left as it was, and an error that starts with the option or file at
// fault.
TEST(EstimandOptions, BadRequestsExitOneNamingTheCulpritBeforeAnyWork) {
  struct Case {
    const char* name;
    // Added after the study's own options. The marks in them are replaced before the run.
    std::vector<std::string> options;
    std::string target;  // the --target file's content, written to <target>
    // The beginning of the error after "pctdiff analyse: ", with marks for the paths. Where a case
    // stops short of the full sentence, the rest goes unchecked.
    std::string message;
    // True where the error is followed by a second line of usage advice, false where it stands
    // alone, as for a time beyond the follow-up or a bad value in the target file.
    bool usage;
  };
  // Valid target rows: both scores are levels of the study. The cases that use them can therefore
  // fail only because of their options.
  const std::string targetRows = "age,score\n50,2\n60,3\n";
  // The limit on times is the shorter follow-up of the two groups. Group "a" ends at 10 and "b" at
  // 11, so 10.5 is refused on account of "a" although "b" reaches it, while the 5 before it in the
  // same list is fine. Numbers are told apart by how they fail: "inf" is not a number, "1e999" is
  // out of range, and "5," leaves an empty second item.
  const std::vector<Case> cases = {
      {"a marginal profile of an unknown group",
       {"--at", "marginal:c"},
       "",
       "--at \"marginal:c\": no group \"c\" to average over; the groups are \"a\" and \"b\"",
       true},
      {"a marginal profile of no group",
       {"--at", "marginal:"},
       "",
       "--at \"marginal:\": no group \"\" to average over",
       true},
      {"a marginal profile with the dialogue's engine",
       {"--at", "marginal", "--as-dialogue"},
       "",
       "--at marginal: the dialogue's engine (--as-dialogue) answers covariate profiles only",
       true},
      {"survival at times with the dialogue's engine",
       {"--survival-at", "5", "--as-dialogue"},
       "",
       "--survival-at: the dialogue's engine (--as-dialogue) answers percentile queries only",
       true},
      {"restricted means with the dialogue's engine",
       {"--rmst", "5", "--as-dialogue"},
       "",
       "--rmst: the dialogue's engine (--as-dialogue) answers percentile queries only",
       true},
      {"--target without a marginal profile",
       {"--target", kTargetMark},
       targetRows,
       "--target: no --at marginal profile averages over its rows",
       true},
      {"--target with a group's marginal profile only",
       {"--at", "marginal:a", "--target", kTargetMark},
       targetRows,
       "--target: no --at marginal profile averages over its rows",
       true},
      {"a null difference with the dialogue's engine",
       {"--null", "1", "--as-dialogue"},
       "",
       "--null: the dialogue's engine (--as-dialogue) gives no p-values",
       true},
      {"a null difference that is no number",
       {"--null", "1a"},
       "",
       "--null: \"1a\" is not a number",
       true},
      {"an infinite null difference",
       {"--null", "-inf"},
       "",
       "--null: \"-inf\" is not a number",
       true},
      {"a negative time", {"--survival-at", "5,-1"}, "", "--survival-at: \"-1\" is negative", true},
      {"a time that is no number",
       {"--survival-at", "abc"},
       "",
       "--survival-at: \"abc\" is not a number",
       true},
      {"an infinite horizon", {"--rmst", "inf"}, "", "--rmst: \"inf\" is not a number", true},
      {"a horizon beyond double precision",
       {"--rmst", "1e999"},
       "",
       "--rmst: \"1e999\" is beyond the range of double precision",
       true},
      {"an empty item", {"--survival-at", "5,"}, "", "--survival-at: \"\" is empty", true},
      {"a time beyond the follow-up",
       {"--survival-at", "5,10.5"},
       "",
       "--survival-at: the time 10.5 is beyond the follow-up of group \"a\", whose last time "
       "(event or censoring) is 10; times go up to 10",
       false},
      {"a horizon beyond the follow-up, of a marginal profile",
       {"--at", "marginal", "--rmst", "12"},
       "",
       "--rmst: the horizon 12 is beyond the follow-up of group \"a\", whose last time (event or "
       "censoring) is 10; horizons go up to 10",
       false},
      {"a survival CSV without times",
       {"--survival-csv", kOutMark},
       "",
       "--survival-csv: no --survival-at answers to write",
       true},
      {"an RMST CSV without horizons",
       {"--rmst-csv", kOutMark},
       "",
       "--rmst-csv: no --rmst answers to write",
       true},
      {"survival at times in CSV without a file of their own",
       {"--survival-at", "5", "--format", "csv"},
       "",
       "--survival-at: with --format csv its answers go to a file of their own, --survival-csv "
       "FILE",
       true},
      {"restricted means in CSV without a file of their own",
       {"--rmst", "5", "--format", "csv"},
       "",
       "--rmst: with --format csv its answers go to a file of their own, --rmst-csv FILE",
       true},
      {"the survival CSV is the --output file",
       {"--survival-at", "5", "--survival-csv", kOutMark, "--output", kOutMark},
       "",
       "--output and --survival-csv name the same file, \"" + kOutMark + "\"",
       true},
      {"the RMST CSV is the survival CSV",
       {"--survival-at", "5", "--rmst", "5", "--survival-csv", kOutMark, "--rmst-csv", kOutMark},
       "",
       "--survival-csv and --rmst-csv name the same file",
       true},
      {"the RMST CSV is the data file",
       {"--rmst", "5", "--rmst-csv", kDataMark},
       "",
       "--rmst-csv \"" + kDataMark + "\" names the data file",
       true},
      {"the survival CSV is the --target file",
       {"--at",
        "marginal",
        "--target",
        kTargetMark,
        "--survival-at",
        "5",
        "--survival-csv",
        kTargetMark},
       targetRows,
       "--survival-csv \"" + kTargetMark + "\" names the --target file",
       true},
      {"the --output file is the --target file",
       {"--at", "marginal", "--target", kTargetMark, "--output", kTargetMark},
       targetRows,
       "--output \"" + kTargetMark + "\" names the --target file",
       true},
      {"an empty survival CSV path",
       {"--survival-at", "5", "--survival-csv", ""},
       "",
       "--survival-csv: an empty path",
       true},
      {"a target file that cannot be opened",
       {"--at", "marginal", "--target", "/nonexistent/target.csv"},
       "",
       "--target: cannot open /nonexistent/target.csv",
       false},
      {"a target without a covariate's column",
       {"--at", "marginal", "--target", kTargetMark},
       "age\n50\n",
       "--target: no column \"score\" in the header of " + kTargetMark +
           "; its columns are \"age\"",
       true},
      {"a target's level that the study's factor does not have",
       {"--at", "marginal", "--target", kTargetMark},
       "age,score\n50,2\n60,9\n",
       kTargetMark + ":3: column \"score\": \"9\" is not a level of the study's factor \"score\" "
                     "(its levels are \"1\", \"2\" and \"3\")",
       false},
      {"a target's text in a numeric covariate",
       {"--at", "marginal", "--target", kTargetMark},
       "age,score\nold,2\n",
       kTargetMark + ":2: column \"age\": \"old\" is not a number",
       false},
      {"a target's decimal comma without --decimal-comma",
       {"--at", "marginal", "--target", kTargetMark},
       "age;score\n50,5;2\n",
       kTargetMark + ":2: column \"age\": \"50,5\" is not a number with a decimal point",
       false},
      {"a target of missing values only",
       {"--at", "marginal", "--target", kTargetMark},
       "age,score\nNA,2\n50,\n",
       kTargetMark + ": every row has a missing value in a covariate's column",
       false},
      {"an empty target",
       {"--at", "marginal", "--target", kTargetMark},
       "age,score\n",
       kTargetMark + ": the file has no data rows",
       false},
  };
  for (const Case& c : cases) {
    // Both files are written afresh for each case, so a case that damaged one could not affect the
    // next.
    const std::string data = writeDataFile("study.csv", kStudy);
    // Written even if the case has no target; the file is then empty and no option names it.
    const std::string target = writeDataFile("target.csv", c.target);
    const std::string out = ::testing::TempDir() + "pctdiff_estimand_not_written.csv";
    // Removes what an earlier run may have left, since the check below takes a file at this path
    // as proof that this run wrote it.
    std::remove(out.c_str());
    std::vector<std::string> options;
    for (const std::string& option : c.options)
      options.push_back(withPaths(option, data, target, out));
    const CommandRun run = runAnalyse(studyArgs(data, options));
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
    // A refusal must not leave half a report behind on standard output.
    EXPECT_EQ(run.out, "") << c.name;
    // A stream that cannot be opened is not good, which here means that the file does not exist.
    EXPECT_FALSE(std::ifstream(out).good()) << c.name;
    // Matters most for the cases that name the target as an output: the clash has to be found
    // before the file is opened for writing, or its rows would be lost.
    EXPECT_EQ(pctdiff::testing::readFile(target), c.target) << c.name;
    // The marks in the message get the same paths as those in the options, so the two agree.
    const std::string message = "pctdiff analyse: " + withPaths(c.message, data, target, out);
    EXPECT_EQ(run.err.rfind(message, 0), 0u) << c.name << "\n" << run.err;
    const std::size_t lines =
        static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n'));
    // Counting the line ends makes sure that nothing follows the error except the one line of
    // advice, where that is due.
    EXPECT_EQ(lines, c.usage ? 2u : 1u) << c.name << "\n" << run.err;
  }
}

// The JSON of a run of `options` on the study, which must succeed.
nlohmann::json jsonOf(const std::string& data,
                      std::vector<std::string> options,
                      std::string* err = nullptr) {
  // The format is appended here, so callers leave out --format.
  options.insert(options.end(), {"--format", "json"});
  const CommandRun run = runAnalyse(studyArgs(data, options));
  // Not an ASSERT, which needs a function that returns nothing; the failure is recorded and the
  // function goes on to its return.
  EXPECT_EQ(run.status, 0) << run.err;
  // Set for a failed run as well, and only if the caller asked for it.
  if (err != nullptr) *err = run.err;
  // A failed run has no report to parse, so it gives a null value instead of a parse error that
  // would hide the real cause.
  return run.status == 0 ? nlohmann::json::parse(run.out) : nlohmann::json();
}

// The target file need not look like the study's: its columns may come in another order, with
// others between them, and its levels may be written differently. Rows with a missing value are
// left out and counted, and the answers must come out the same.
TEST(EstimandOptions, TheTargetFileIsReadAsTheStudyIsAndItsMissingValuesCounted) {
  const std::string data = writeDataFile("study.csv", kStudy);
  // The study's own rows as a target: the same curves as the study's
  // marginal profile (the target is fixed rather than sampled, so the
  // standard errors may differ, not the estimates).
  const nlohmann::json study = jsonOf(data, {"--at", "marginal", "--survival-at", "5"});
  // The data file is named a second time as the target. Its columns for time, status and group are
  // not covariates and do not get in the way.
  const nlohmann::json own =
      jsonOf(data, {"--at", "marginal", "--target", data, "--survival-at", "5"});
  // The tolerance is relative to the second value, about twelve digits. If that value were 0, the
  // two would have to be equal.
  const auto same = [](const nlohmann::json& a, const nlohmann::json& b) {
    EXPECT_NEAR(a.get<double>(), b.get<double>(), 1e-12 * std::abs(b.get<double>()));
  };
  same(study["queries"][0]["time_group1"], own["queries"][0]["time_group1"]);
  same(study["queries"][0]["time_group2"], own["queries"][0]["time_group2"]);
  same(study["survival_at"][0]["group1"]["survival"], own["survival_at"][0]["group1"]["survival"]);
  // The same rows with a decimal comma, in another order of columns, with
  // a row of a missing value and a level written as a number of the same
  // value ("2,0" is the level "2").
  std::string rows = "score;x;age\n";
  // Turns the study's rows into the target's layout, so the two hold the same people in the same
  // order.
  std::istringstream lines(kStudy);
  std::string line;
  // Drops the study's header, as the new one is already in place.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream items(line);
    for (std::string item; std::getline(items, item, ',');) fields.push_back(item);
    // Field 3 is the age and field 4 the score, so "3,1,a,50,2" becomes "2,0;z;50,0". The z fills
    // a column that the study does not have.
    rows += (fields[4] == "2" ? std::string("2,0") : fields[4]) + ";z;" + fields[3] + ",0\n";
  }
  // The eleventh row, without an age. It accounts for the count expected below: 11 read, 10 used,
  // 1 left out.
  rows += "3;z;NA\n";
  const std::string target = writeDataFile("target.csv", rows);
  std::string err;
  // (--decimal-comma applies to the study too: here with semicolons.)
  std::string semicolons = kStudy;
  // The study has only whole numbers, so each comma in it is a separator and all of them can be
  // replaced.
  std::replace(semicolons.begin(), semicolons.end(), ',', ';');
  const std::string commaData = writeDataFile("study-semicolons.csv", semicolons);
  const nlohmann::json comma =
      jsonOf(commaData,
             {"--at", "marginal", "--target", target, "--survival-at", "5", "--decimal-comma"},
             &err);
  // The reference is the run with a decimal point, so the row with the missing age must have had
  // no influence on the average.
  same(comma["survival_at"][0]["group1"]["survival"], own["survival_at"][0]["group1"]["survival"]);
  // The count goes to standard error, which keeps the JSON on standard output parseable.
  EXPECT_NE(err.find("pctdiff analyse: " + target +
                     ": 11 rows read, 10 used, 1 left out for missing values\n"),
            std::string::npos)
      << err;
  // The report says what each marginal profile averages over.
  const CommandRun text = runAnalyse(studyArgs(commaData,
                                               {"--at",
                                                "marginal",
                                                "--at",
                                                "marginal:b",
                                                "--at",
                                                "mean",
                                                "--target",
                                                target,
                                                "--decimal-comma"}));
  // Fatal, as the searches below need a report.
  ASSERT_EQ(text.status, 0) << text.err;
  // The target applies to the plain marginal profile alone, and the number given is that of the
  // rows used, 10 and not 11. The profile "marginal:b" still averages over the five study rows of
  // its group.
  for (const std::string& expected :
       {"  marginal: each group's curve averaged over the 10 rows of " + target + "\n",
        std::string("  marginal: each group's curve averaged over the 5 rows of group \"b\"\n")}) {
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;
  }
  // Without --target the plain marginal profile falls back to the rows of the study, both groups
  // together.
  const CommandRun all = runAnalyse(studyArgs(data, {"--at", "marginal"}));
  EXPECT_NE(all.out.find("  marginal: each group's curve averaged over all 10 rows of the study\n"),
            std::string::npos)
      << all.out;
}

// A reader of the output must be able to tell the two kinds of query apart: each one names its
// estimand, and a marginal one shows no covariate values, as it averages over many.
TEST(EstimandOptions, EveryQueryNamesItsEstimandAndAMarginalOneHasNoCovariates) {
  const std::string data = writeDataFile("study.csv", kStudy);
  // The queries come out in the order of the --at options, which the indexes below rely on.
  const nlohmann::json json = jsonOf(data, {"--at", "mean", "--at", "marginal:a"});
  // Fatal, because the two queries are read by index next.
  ASSERT_EQ(json["queries"].size(), 2u);
  EXPECT_EQ(json["queries"][0]["estimand"], "conditional");
  EXPECT_TRUE(json["queries"][0]["covariates"].is_object());
  EXPECT_EQ(json["queries"][1]["estimand"], "marginal");
  EXPECT_EQ(json["queries"][1]["profile"], "marginal:a");
  // The key is present with a null value, so it differs both from a missing key and from an empty
  // set of covariates.
  EXPECT_TRUE(json["queries"][1]["covariates"].is_null());
  // Without --survival-at and --rmst these are empty lists, not missing keys, so a program can
  // loop over them without a check.
  EXPECT_EQ(json["survival_at"], nlohmann::json::array());
  EXPECT_EQ(json["rmst"], nlohmann::json::array());
  // In the CSV, the marginal query's covariate fields are empty.
  const CommandRun csv = runAnalyse(studyArgs(data, {"--at", "marginal:a", "--format", "csv"}));
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find("\nmarginal:a,0.5,0.5,,,,"), std::string::npos) << csv.out;
  // The estimand, the tests' fields, then the empty fields of a calibration.
  EXPECT_NE(csv.out.find(",marginal,"), std::string::npos) << csv.out;
  // Compares the last characters of the output. The marginal query is the only profile asked for,
  // so they are the end of its row.
  EXPECT_EQ(csv.out.substr(csv.out.size() - std::string(",false,,,,,,\n").size()),
            ",false,,,,,,\n");
}

// A marginal profile is plotted: its query page, then its RMST page, and
// the paths of both pages are checked before any work.
TEST(EstimandOptions, AMarginalProfileIsPlottedWithAnRmstPageForEachHorizon) {
  // One profile with one horizon gives two pages, so the plot's name gets a page number before its
  // extension: "-1" for the query and "-2" for the restricted mean.
  const std::string data = writeDataFile("study.csv", kStudy);
  const std::string plot = ::testing::TempDir() + "pctdiff_estimand_plot.svg";
  const std::string second = ::testing::TempDir() + "pctdiff_estimand_plot-2.svg";
  // Clears a file or a directory of this name, as a test that stopped halfway would have left a
  // directory here.
  std::filesystem::remove_all(second);
  // Kept in a variable because the same command is run twice, first with the path of page 2 free
  // and then with it blocked.
  const std::vector<std::string> args =
      studyArgs(data, {"--at", "marginal", "--rmst", "8", "--plot", plot, "--format", "json"});
  const CommandRun run = runAnalyse(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  // The report lists the pages actually named, in page order, and not the path given with --plot.
  EXPECT_EQ(json["plots"],
            nlohmann::json::array({::testing::TempDir() + "pctdiff_estimand_plot-1.svg", second}));
  EXPECT_TRUE(std::filesystem::is_regular_file(second));
  std::filesystem::remove(second);
  // A directory in the place of the second page makes that page impossible to write, while the
  // first could still be written. The file from the first run has to go before the directory can
  // take its name.
  std::filesystem::create_directory(second);
  const CommandRun refused = runAnalyse(args);
  EXPECT_EQ(refused.status, 1);
  // Nothing was printed, so the path of page 2 was checked before the report went out.
  EXPECT_TRUE(refused.out.empty());
  // The error has to say which page is at fault, as the user gave only one path.
  EXPECT_NE(refused.err.find("page 2"), std::string::npos) << refused.err;
  std::filesystem::remove_all(second);
}

// With no covariates there is nothing to average over, so each person has the same curve and the
// marginal answer must match the one at the mean.
TEST(EstimandOptions, WithoutCovariatesAMarginalProfileIsTheUnadjustedComparison) {
  std::string rows = kStudy;
  const std::string data = writeDataFile("study.csv", rows);
  // Written out in full because studyArgs would add covariates and a factor.
  std::vector<std::string> args = {
      data,   "--time",        "time", "--status", "status", "--group", "trt",      "--covariates",
      "none", "--event-value", "2",    "--at",     "mean",   "--at",    "marginal", "--survival-at",
      "5",    "--rmst",        "8",    "--format", "json"};
  const CommandRun run = runAnalyse(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  const nlohmann::json& q = json["queries"];
  // Times and limits are compared for exact equality; query 0 is the profile "mean" and query 1
  // the marginal one.
  EXPECT_EQ(q[0]["time_group1"], q[1]["time_group1"]);
  EXPECT_EQ(q[0]["time_group2"], q[1]["time_group2"]);
  EXPECT_EQ(q[0]["ci95"], q[1]["ci95"]);
  for (const char* part : {"survival_at", "rmst"}) {
    const nlohmann::json& answers = json[part];
    // One time, or one horizon, for two profiles makes two answers, in the order of the profiles.
    ASSERT_EQ(answers.size(), 2u) << part;
    // The estimate has a different key in each part: "survival" under survival_at and "rmst" under
    // rmst.
    const char* estimate = std::string(part) == "rmst" ? "rmst" : "survival";
    // Equal to within a few units in the last place, as the marginal value may be reached by
    // averaging and so be rounded differently.
    EXPECT_DOUBLE_EQ(answers[0]["group1"][estimate].get<double>(),
                     answers[1]["group1"][estimate].get<double>())
        << part;
    EXPECT_DOUBLE_EQ(answers[0]["difference"]["estimate"].get<double>(),
                     answers[1]["difference"]["estimate"].get<double>())
        << part;
  }
}

// Covers where the answers may go. Without files they are part of the text report, with files they
// leave it, and the JSON holds them either way.
TEST(EstimandOptions, AnswersAtFixedTimesGoToTheirCsvFilesOrIntoTheReport) {
  const std::string data = writeDataFile("study.csv", kStudy);
  const std::string survival = ::testing::TempDir() + "pctdiff_estimand_survival.csv";
  const std::string rmst = ::testing::TempDir() + "pctdiff_estimand_rmst.csv";
  // Old files are removed so that what is read below can only come from this test.
  std::remove(survival.c_str());
  std::remove(rmst.c_str());
  // Into the report without files.
  const CommandRun text =
      runAnalyse(studyArgs(data, {"--at", "marginal", "--survival-at", "0,5", "--rmst", "10"}));
  ASSERT_EQ(text.status, 0) << text.err;
  // Each time of the list gets a table of its own, so "0,5" must give two headings.
  for (const char* heading : {"\nSurvival at time 0, profile \"marginal\" (marginal)\n",
                              "\nSurvival at time 5, profile \"marginal\" (marginal)\n",
                              "\nRestricted mean survival time to 10, profile \"marginal\" "
                              "(marginal)\n"}) {
    EXPECT_NE(text.out.find(heading), std::string::npos) << heading << "\n" << text.out;
  }
  // Into their files, with a CSV of the queries on standard output.
  const CommandRun csv = runAnalyse(studyArgs(data,
                                              {"--at",
                                               "mean",
                                               "--at",
                                               "marginal",
                                               "--survival-at",
                                               "0,5",
                                               "--rmst",
                                               "10",
                                               "--survival-csv",
                                               survival,
                                               "--rmst-csv",
                                               rmst,
                                               "--format",
                                               "csv"}));
  ASSERT_EQ(csv.status, 0) << csv.err;
  // Standard output holds only the queries, as the tables have other columns and would break the
  // CSV.
  EXPECT_EQ(csv.out.find("Survival at"), std::string::npos);
  const std::string survivalCsv = pctdiff::testing::readFile(survival);
  EXPECT_EQ(survivalCsv.rfind("profile,estimand,time,survival_group1,", 0), 0u) << survivalCsv;
  // The header and four rows: two profiles at two times each.
  EXPECT_EQ(std::count(survivalCsv.begin(), survivalCsv.end(), '\n'), 5);
  // At time 0 nobody has had an event yet, so survival is 1 and the difference 0, with limits left
  // empty. The match covers the complete row.
  EXPECT_NE(survivalCsv.find("\nmean,conditional,0,1,0,,,1,0,,,0,0,,,\n"), std::string::npos)
      << survivalCsv;
  EXPECT_NE(survivalCsv.find("\nmarginal,marginal,5,"), std::string::npos) << survivalCsv;
  const std::string rmstCsv = pctdiff::testing::readFile(rmst);
  EXPECT_EQ(rmstCsv.rfind("profile,estimand,tau,rmst_group1,", 0), 0u) << rmstCsv;
  // The header and two rows, one for each profile at the single horizon.
  EXPECT_EQ(std::count(rmstCsv.begin(), rmstCsv.end(), '\n'), 3);
  // A text report without the tables that went to files; the JSON always.
  const CommandRun report = runAnalyse(
      studyArgs(data, {"--survival-at", "5", "--survival-csv", survival, "--rmst", "10"}));
  ASSERT_EQ(report.status, 0) << report.err;
  // Survival has a file here and the restricted mean has none, so only the latter may still appear
  // in the text. Each table is decided on its own.
  EXPECT_EQ(report.out.find("\nSurvival at time"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("\nRestricted mean survival time to 10"), std::string::npos);
  const nlohmann::json json = jsonOf(data, {"--survival-at", "5", "--survival-csv", survival});
  // One time and the one default profile give a single answer, present in the JSON although it
  // also went to a file.
  EXPECT_EQ(json["survival_at"].size(), 1u);
  std::remove(survival.c_str());
  std::remove(rmst.c_str());
}

}  // namespace
}  // namespace pctdiff::batch
