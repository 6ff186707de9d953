// The analyse command as a whole: the table of bad inputs, the warnings of
// the fit, a stop by the error stack, and where results and messages go.

#include "batch/analyse_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_runner.h"
#include "diagnostics/error_stack.h"
#include "support/test_support.h"

namespace pctdiff::batch {
namespace {

using testing::CommandRun;
using testing::runAnalyse;
using testing::writeDataFile;

const std::string kHeader = "time,status,trt,age,score\n";
const std::string kRows =
    "5,2,a,40,1\n3,1,a,50,2\n8,2,a,45,3\n4,2,b,60,2\n6,1,b,55,1\n7,2,b,65,3\n"
    "9,2,a,52,2\n2,2,b,48,3\n10,2,a,44,1\n11,2,b,58,1\n";

std::vector<std::string> withData(const std::string& path, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {path,
                                   "--time",
                                   "time",
                                   "--status",
                                   "status",
                                   "--group",
                                   "trt",
                                   "--covariates",
                                   "age,score",
                                   "--event-value",
                                   "2"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

std::string manyRows(int count) {
  std::string rows = kHeader;
  for (int i = 1; i <= count; ++i) {
    // Times of few distinct values keep the grid of differences small.
    rows += std::to_string(i % 50 + 1) + "," + (i % 3 == 0 ? "1" : "2") + "," +
            (i % 2 ? "a" : "b") + "," + std::to_string(40 + i % 17) + "," + std::to_string(i % 5) +
            "\n";
  }
  return rows;
}

TEST(AnalyseCommand, BadInputsExitOneWithOneMessageNamingTheCulpritAndNothingOnStdout) {
  struct Case {
    const char* name;
    std::string data;  // empty: the file is not written
    std::vector<std::string> extra;
    std::string message;  // what the message holds after "pctdiff analyse: "
    bool usage;           // followed by the hint to --help
  };
  const std::string covariates13 = "a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12,a13";
  std::string thirteenCovariates = "time,status,trt,age,score," + covariates13 + "\n";
  for (int i = 0; i < 12; ++i) {
    thirteenCovariates += std::to_string(i + 1) + ",2," + (i % 2 ? "a" : "b") + ",1,1";
    for (int k = 1; k <= 13; ++k) thirteenCovariates += "," + std::to_string((i * k) % 7);
    thirteenCovariates += "\n";
  }
  const std::vector<Case> cases = {
      {"unknown column",
       kHeader + kRows,
       {"--time", "tme"},
       "--time: no column \"tme\" in the header of ",
       true},
      {"three group labels",
       kHeader + kRows + "9,2,c,50,1\n",
       {},
       ":12: column \"trt\": a third group label \"c\" (the others are \"a\" and \"b\")",
       false},
      {"a third status code",
       kHeader + "5,2,a,40,1\n3,1,a,50,2\n8,3,b,45,3\n" + kRows,
       {},
       ":4: column \"status\": a third status code \"3\" (the event code is \"2\" and the "
       "censored code \"1\", from line 3)",
       false},
      {"text in a used column",
       kHeader + kRows + "9,2,a,abc,1\n",
       {},
       ":12: column \"age\": \"abc\" is not a number",
       false},
      {"a number beyond double precision",
       kHeader + kRows + "1e309,2,a,1,1\n",
       {},
       ":12: column \"time\": \"1e309\" is not a finite number",
       false},
      {"p of 1",
       kHeader + kRows,
       {"--p", "0.5,1"},
       "--p: \"1\" is not a level between 0 and 1",
       true},
      {"p of 0", kHeader + kRows, {"--p", "0"}, "--p: \"0\" is not a level between 0 and 1", true},
      {"p below 0", kHeader + kRows, {"--p", "-0.2"}, "--p: \"-0.2\" is not a level", true},
      {"p not a number", kHeader + kRows, {"--p", "half"}, "--p: \"half\" is not a level", true},
      {"profile naming an unknown covariate",
       kHeader + kRows,
       {"--at", "agee=60"},
       "--at \"agee=60\": no covariate \"agee\" (the covariates are age, score)",
       true},
      {"profile giving a non-number",
       kHeader + kRows,
       {"--at", "age=sixty"},
       "--at \"age=sixty\": the value \"sixty\" of \"age\" is not a number",
       true},
      {"profile item without a value",
       kHeader + kRows,
       {"--at", "age"},
       "--at \"age\": \"age\" is not NAME=VALUE",
       true},
      {"too many rows for the dialogue's engine",
       manyRows(2001),
       {"--as-dialogue"},
       ": 2001 usable rows; the dialogue's engine (--as-dialogue) takes at most 2000",
       false},
      {"too many covariates for the dialogue's engine",
       thirteenCovariates,
       {"--covariates", covariates13, "--as-dialogue"},
       "--covariates: 13 covariates; the dialogue's engine (--as-dialogue) takes at most 12",
       true},
      {"an empty file", std::string(" \n\n"), {}, ": the file is empty", false},
      {"a header only", kHeader, {}, ": the file has no data rows", false},
      {"a missing file",
       "",
       {},
       "cannot open /nonexistent/study.csv: No such file or directory",
       false},
      {"--groups naming an absent label",
       kHeader + "5,2,a,40,1\n3,1,a,50,2\n",
       {"--groups", "a,zzz"},
       "--groups: the label \"zzz\" does not occur in column \"trt\"",
       false},
      {"a label that is not one of --groups",
       kHeader + kRows,
       {"--groups", "a,c"},
       ":5: column \"trt\": the label \"b\" is neither of the --groups labels \"a\" and \"c\"",
       false},
      {"one label only",
       kHeader + "5,2,a,40,1\n3,1,a,50,2\n",
       {},
       ": column \"trt\" holds only the label \"a\"; two groups are needed",
       false},
      {"a group without events",
       kHeader + "5,2,a,40,1\n3,1,a,50,2\n4,1,b,60,2\n6,1,b,55,1\n",
       {},
       ": group \"b\" has no observed event",
       false},
      {"a group whose rows all have missing values",
       kHeader + kRows + "5,2,c,NA,1\n",
       {"--groups", "a,c"},
       ":5: column \"trt\": the label \"b\"",
       false},
      {"a short row",
       kHeader + kRows + "9,2,a\n",
       {},
       ":12: the record has 3 fields, so column \"age\" is missing",
       false},
      {"an unclosed quote",
       kHeader + kRows + "\"9,2,a,1,1\n",
       {},
       ":12: a quoted field is malformed",
       false},
      {"a column named twice",
       kHeader + kRows,
       {"--covariates", "age,age"},
       "--covariates: column \"age\" is named more than once",
       true},
      {"an unknown format", kHeader + kRows, {"--format", "xml"}, "--format: xml not in", true},
      {"no header and a column name",
       kHeader + kRows,
       {"--no-header"},
       "--time: \"time\" is not a column number",
       true},
      {"an unknown option", kHeader + kRows, {"--colour"}, "--colour", true},
  };
  for (const Case& c : cases) {
    const std::string path =
        c.data.empty() ? "/nonexistent/study.csv" : writeDataFile("bad.csv", c.data);
    std::vector<std::string> extra = c.extra;
    const std::string output = ::testing::TempDir() + "pctdiff_batch_not_written.csv";
    std::remove(output.c_str());
    extra.insert(extra.end(), {"--output", output});
    const CommandRun run = runAnalyse(withData(path, extra));
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_FALSE(std::ifstream(output).good()) << c.name;
    const std::string hint = "Try 'pctdiff analyse --help' for more information.\n";
    const std::size_t lines =
        static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n'));
    EXPECT_EQ(lines, c.usage ? 2u : 1u) << c.name << "\n" << run.err;
    EXPECT_EQ(run.err.rfind("pctdiff analyse: ", 0), 0u) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
    EXPECT_EQ(run.err.find(hint) != std::string::npos, c.usage) << c.name << "\n" << run.err;
  }
}

// Within each group the covariate falls as the time rises: the likelihood
// grows without bound and the fit forms additional strata.
std::string perfectlyOrdered() {
  std::string data = "time;status;arm;x\n";
  for (const char* arm : {"one", "two"}) {
    for (int time = 1; time <= 6; ++time) {
      data += std::to_string(time) + ";1;" + arm + ";" + std::to_string(7 - time) + "\n";
    }
  }
  return data;
}

const char* const kStrataWarning =
    "WARNING  ERROR 3 from P3GLM.  One or more groups have been detected in the failure times.  "
    "Additional strata have been formed.";

TEST(AnalyseCommand, FitWarningsGoToStderrAndIntoTheJsonNotIntoTheResults) {
  const std::string path = writeDataFile("ordered.csv", perfectlyOrdered());
  const std::vector<std::string> columns = {
      path, "--time=time", "--status=status", "--group=arm", "--covariates=x"};
  const auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = columns;
    args.insert(args.end(), extra.begin(), extra.end());
    return runAnalyse(args);
  };
  const char* const strata = "some tied event times have risk scores far above the rest";
  const CommandRun run = with({"--at", "x=3", "--format", "json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(std::string("pctdiff analyse: warning: ") + strata), std::string::npos)
      << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json["fit"]["warnings"].size(), 2u);
  EXPECT_EQ(json["fit"]["warnings"][0].get<std::string>().rfind(strata, 0), 0u);
  EXPECT_EQ(json["queries"][0]["status"], "ok");

  const CommandRun csv = with({"--format=csv"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out.find(strata), std::string::npos);
  EXPECT_NE(csv.err.find(strata), std::string::npos);
  const CommandRun text = with({});
  EXPECT_NE(text.out.find(std::string("Warnings of the fit:\n  ") + strata), std::string::npos)
      << text.out;

  // The dialogue's engine reports through its error stack, as the dialogue
  // prints it.
  const CommandRun dialogue = with({"--at", "x=3", "--format", "json", "--as-dialogue"});
  EXPECT_EQ(dialogue.status, 0) << dialogue.err;
  EXPECT_NE(dialogue.err.find(" *** WARNING  ERROR 3 from P3GLM.  One or more groups have been"),
            std::string::npos)
      << dialogue.err;
  const nlohmann::json dialogueJson = nlohmann::json::parse(dialogue.out);
  EXPECT_EQ(dialogueJson["fit"]["warnings"], nlohmann::json::array({kStrataWarning}));
  EXPECT_EQ(dialogue.out.find("***"), std::string::npos);
}

TEST(AnalyseCommand, AStopByTheErrorStackExitsTwoWithTheMessagesOnStderrOnly) {
  // The strata warning is made to stop the run, as a fatal message does.
  const std::string path = writeDataFile("ordered.csv", perfectlyOrdered());
  const std::string output = ::testing::TempDir() + "pctdiff_batch_stopped.json";
  std::ofstream(output) << "earlier results\n";
  resetErrorState();
  std::ostringstream out;
  std::ostringstream err;
  const std::vector<const char*> argv = {"analyse",
                                         path.c_str(),
                                         "--time=time",
                                         "--status=status",
                                         "--group=arm",
                                         "--covariates=x",
                                         "--format=json",
                                         "--as-dialogue",
                                         "--output",
                                         output.c_str()};
  int print = -1;
  int stop = 1;
  E1ATTR(6, print, stop);
  const int status = runAnalyseCommand(static_cast<int>(argv.size()), argv.data(), out, err);
  resetErrorState();
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find(" *** WARNING  ERROR 3 from P3GLM."), std::string::npos) << err.str();
  EXPECT_EQ(pctdiff::testing::readFile(output), "earlier results\n");
}

TEST(AnalyseCommand, ResultsGoToTheOutputFileAndTheLeftOutCountToStderrForCsv) {
  const std::string path = writeDataFile("study.csv", kHeader + kRows + "9,2,a,NA,1\n");
  const std::string output = ::testing::TempDir() + "pctdiff_batch_results.csv";
  std::ofstream(output) << "earlier results\n";
  const CommandRun run = runAnalyse(withData(path, {"--format", "csv", "--output", output}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(
      run.err,
      "pctdiff analyse: " + path + ": 11 rows read, 10 used, 1 left out for missing values\n");
  struct stat status {};
  ASSERT_EQ(::stat(output.c_str(), &status), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  const std::string written = pctdiff::testing::readFile(output);
  EXPECT_EQ(written.rfind("profile,p,survival_level,age,score,time_group1,", 0), 0u) << written;
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);

  const CommandRun json = runAnalyse(withData(path, {"--format=json"}));
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(nlohmann::json::parse(json.out)["data"]["rows_left_out"], 1);
  const CommandRun text = runAnalyse(withData(path));
  EXPECT_NE(text.out.find("11 read, 10 used, 1 left out"), std::string::npos) << text.out;
}

TEST(AnalyseCommand, TheRowLimitCountsUsableRowsOnly) {
  const std::string path = writeDataFile("limit.csv", manyRows(2000) + "1,2,a,NA,1\n2,2,b,.,1\n");
  const CommandRun run = runAnalyse(withData(path, {"--format=json"}));
  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["data"]["rows_used"], 2000);
  EXPECT_EQ(json["data"]["rows_left_out"], 2);
}

TEST(AnalyseCommand, HelpListsEveryOptionOnStdout) {
  const CommandRun run = runAnalyse({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  for (const char* option : {"--time",
                             "--status",
                             "--group",
                             "--covariates",
                             "--event-value",
                             "--groups",
                             "--no-header",
                             "--delimiter",
                             "--p",
                             "--at",
                             "--format",
                             "--output"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace pctdiff::batch
