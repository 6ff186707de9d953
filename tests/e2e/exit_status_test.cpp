// Every exit status that the README and the manual page give, for the
// dialogue and for `pctdiff analyse`, from the program itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_pctdiff.h"

namespace pctdiff::e2e {
namespace {

// A study whose six rows the dialogue and `analyse` both read: the time,
// the status (1 an event), the group and one covariate.
std::string sixRows(const std::string& group2Status) {
  return "5 1 1 0.1\n3 1 1 0.2\n1 1 1 0.3\n4 " + group2Status + " 2 0.4\n2 " + group2Status +
         " 2 0.5\n6 0 2 0.6\n";
}

TEST(ExitStatus, EachDocumentedEndingExitsWithItsStatus) {
  const std::string good = writeTempFile("good.txt", sixRows("1"));
  const std::string noEvent = writeTempFile("no_event.txt", sixRows("0"));
  const std::string badStatus = writeTempFile("bad_status.txt", sixRows("2"));
  const std::string missingValues =
      writeTempFile("missing.csv", "time,status,group,x\n1,1,a,NA\n2,1,b,NA\n");
  const std::string answers = writeTempFile("answers.txt", "3 3\n1\n0.35\n0.4\n0\n");
  const std::string analyse = "analyse --no-header --time 1 --status 2 --group 3 --covariates 4 ";
  struct Case {
    std::string name;
    std::string arguments;  // after the program, shell words
    int status;
    std::string said;  // in the output (standard error first, then output)
  };
  const std::vector<Case> cases = {
      {"dialogue, normal end", "'" + good + "' < '" + answers + "'", 0, kRepeatPrompt},
      {"dialogue, usage", "a b < /dev/null", 1, "usage: pctdiff [DATA_FILE]"},
      {"dialogue, end of input", "'" + good + "' < /dev/null", 1, "pctdiff: "},
      {"dialogue, a group without events",
       "'" + noEvent + "' < '" + answers + "'",
       1,
       "has no observed event"},
      {"dialogue, stopped by the numerical routines",
       "'" + badStatus + "' < '" + answers + "'",
       2,
       "TERMINAL ERROR 23 from P2GLM"},
      {"dialogue, --help not written",
       "--help < /dev/null 2>&1 > /dev/full",
       3,
       "pctdiff: cannot write the usage to standard output"},
      {"analyse, answered", analyse + "'" + good + "' < /dev/null", 0, "Query 1"},
      {"analyse, usage",
       analyse + "--frobnicate '" + good + "' < /dev/null",
       1,
       "--help' for more information"},
      {"analyse, missing file",
       analyse + "/nonexistent/study.csv < /dev/null",
       1,
       "cannot open /nonexistent/study.csv"},
      {"analyse, nothing to fit: a group without events",
       analyse + "'" + noEvent + "' < /dev/null",
       1,
       "has no observed event, so its survival curve cannot be estimated"},
      {"analyse, nothing to fit: every row left out",
       "analyse --time time --status status --group group --covariates x '" + missingValues +
           "' < /dev/null",
       1,
       "pctdiff analyse: " + missingValues + ": "},
      {"analyse, results not written",
       analyse + "'" + good + "' < /dev/null 2>&1 > /dev/full",
       3,
       "pctdiff analyse: cannot write"},
      {"analyse, --help not written",
       "analyse --help < /dev/null 2>&1 > /dev/full",
       3,
       "pctdiff analyse: cannot write"},
  };
  // The status 2 of `analyse` (its dialogue engine stopped by the error
  // stack) is forced through the error stack's settings in
  // tests/batch/analyse_command_test.cpp: no data file that `analyse` reads
  // reaches it.
  for (const Case& c : cases) {
    std::string output;
    const bool redirected = c.arguments.find("> /dev/full") != std::string::npos;
    const std::string command =
        std::string("'") + PCTDIFF_BINARY + "' " + c.arguments + (redirected ? "" : " 2>&1");
    EXPECT_EQ(runShellCommand(command, output), c.status) << c.name << "\n" << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << c.name << "\n" << output;
  }
}

}  // namespace
}  // namespace pctdiff::e2e
