// Messages of the fit that a data file can reach: censoring codes out of
// range, rows left out by their code, too few usable rows, and failure
// times that a covariate orders perfectly within a group.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_pctdiff.h"

namespace pctdiff::e2e {
namespace {

const std::string kCountPrompt = " Enter number of covariates: NEF";
const std::vector<std::string> kTerminalTraceback = {
    "     Here is a traceback of subprogram calls in reverse order:",
    "     Routine name                    Error type  Error code",
    "     ------------                    ----------  ----------",
    "     P2GLM                                5          23    (Called internally)",
    "     PHGLM                                0           0",
    "     USER                                 0           0",
};

std::vector<std::string> concat(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

int countContaining(const ProgramRun& run, const std::string& text) {
  int count = 0;
  for (const std::string& line : run.lines) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

TEST(FitMessages, StatusOutsideZeroAndOneStopsTheRunWithTheCensoringCodeMessage) {
  // The row number is the row's place in the time-sorted fit matrix: the
  // first observation (time 5, status 2, code -1) is fifth by time. A status
  // of 2.6 gives code -1.6, shown as it is.
  struct Case {
    std::string status;
    std::string shown;
  };
  for (const Case& c :
       {Case{"2", "-1.000000E+00"}, Case{"2.6", "-1.600000E+00"}, Case{"-3", "4.000000E+00"}}) {
    const std::string path = writeTempFile(
        "bad_status.txt",
        "5 " + c.status + " 1 0.1\n3 1 1 0.2\n1 1 1 0.3\n4 1 2 0.4\n2 1 2 0.5\n6 0 2 0.6\n");
    const ProgramRun run = runPctdiff(path, "3 3\n1\n0\n0.5\n0\n");
    EXPECT_EQ(run.status, 2) << run.output;
    const std::vector<std::string> expected =
        concat({kSizesPrompt,
                kCountPrompt,
                "",
                " *** TERMINAL ERROR 23 from P2GLM.  X(5,2) = " + c.shown + ".  All censoring",
                " ***          codes must be either 0 or 1."},
               kTerminalTraceback);
    EXPECT_EQ(run.lines, expected) << run.output;
  }
}

TEST(FitMessages, ManyBadStatusesPrintElevenMessagesBeforeTheStop) {
  // Each bad code is printed at once; the screening gives up after the
  // eleventh. The run stops with nothing after the last traceback.
  std::string data;
  for (int row = 1; row <= 14; ++row) {
    data +=
        std::to_string(row) + " 2 " + (row <= 7 ? "1" : "2") + " 0." + std::to_string(row) + "\n";
  }
  const ProgramRun run = runPctdiff(writeTempFile("all_bad.txt", data), "7 7\n1\n0\n0.5\n0\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(countContaining(run, " *** TERMINAL ERROR 23 from P2GLM."), 11);
  EXPECT_EQ(countContaining(run, "     Here is a traceback"), 11);
  ASSERT_GE(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[run.lines.size() - 8],
            " *** TERMINAL ERROR 23 from P2GLM.  X(11,2) = -1.000000E+00.  All censoring");
  EXPECT_EQ(run.lines.back(), kTerminalTraceback.back());
}

// Lines from the covariate-count prompt (excluded) up to the covariate
// prompt (excluded): the fit's report.
std::vector<std::string> fitReport(const ProgramRun& run) {
  std::vector<std::string> report;
  std::size_t at = 0;
  while (at < run.lines.size() && run.lines[at] != kCountPrompt) ++at;
  for (++at; at < run.lines.size(); ++at) {
    if (run.lines[at] == " Specify the covariates under which the CIs are constructed") break;
    report.push_back(run.lines[at]);
  }
  return report;
}

TEST(FitMessages, StatusOfMinusOneLeavesTheRowOutOfTheFitSilently) {
  // Ovarian with its second observation's status -1 (code 2) fits as the
  // data set without that observation; no message is printed.
  const std::string reference = std::string(PCTDIFF_REFERENCE_DIR) + "/ovarian.txt";
  std::ifstream in(reference);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 26u);
  std::istringstream second(rows[1]);
  std::string time, status, rest;
  second >> time >> status;
  std::getline(second, rest);
  std::string flagged, without;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    flagged += (i == 1 ? time + " -1 " + rest : rows[i]) + "\n";
    if (i != 1) without += rows[i] + "\n";
  }
  const ProgramRun run =
      runPctdiff(writeTempFile("minus_one.txt", flagged), "13 13\n2\n56.17 1.46\n0.25\n0\n");
  const ProgramRun smaller =
      runPctdiff(writeTempFile("without.txt", without), "12 13\n2\n56.17 1.46\n0.25\n0\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(smaller.status, 0) << smaller.output;
  EXPECT_EQ(countContaining(run, "ERROR"), 0) << run.output;
  const std::vector<std::string> report = fitReport(run);
  ASSERT_GT(report.size(), 5u) << run.output;
  EXPECT_EQ(report, fitReport(smaller));
  EXPECT_TRUE(contains(run, "       95% (LCI, UCI),         90% (LCI, UCI)"));
}

TEST(FitMessages, TooFewUsableRowsGiveTheFatalMessageUnderTheFitAndStop) {
  struct Case {
    std::string data;
    std::vector<std::string> message;
  };
  const Case cases[] = {
      {"1 1 1 0.5\n2 -1 2 1\n",
       {" *** FATAL    ERROR 7 from PHGLM.  After eliminating observations with",
        " ***          missing values, only one covariate vector remains."}},
      {"1 -1 1 0.5\n2 -2 2 1\n",
       {" *** FATAL    ERROR 6 from PHGLM.  After eliminating observations with",
        " ***          missing values, no valid observations remain."}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runPctdiff(writeTempFile("few_rows.txt", c.data), "1 1\n1\n0\n0.5\n0\n");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(run.lines, concat({kSizesPrompt, kCountPrompt, ""}, c.message)) << run.output;
  }
}

TEST(FitMessages, PerfectlyOrderedFailureTimesWarnAtOnceAndTheRunGoesOn) {
  // Within each group the covariate falls as the time rises, so the
  // likelihood grows without bound and additional strata are formed.
  std::string data;
  for (int group = 1; group <= 2; ++group) {
    for (int time = 1; time <= 6; ++time) {
      data += std::to_string(time) + " 1 " + std::to_string(group) + " " +
              std::to_string(7 - time) + "\n";
    }
  }
  const ProgramRun run = runPctdiff(writeTempFile("ordered.txt", data), "6 6\n1\n3\n0.5\n0\n");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::vector<std::string> expected = {
      kSizesPrompt,
      kCountPrompt,
      "",
      " *** WARNING  ERROR 3 from P3GLM.  One or more groups have been detected in",
      " ***          the failure times.  Additional strata have been formed.",
      "     Here is a traceback of subprogram calls in reverse order:",
      "     Routine name                    Error type  Error code",
      "     ------------                    ----------  ----------",
      "     P3GLM                                6           3    (Called internally)",
      "     P2GLM                                0           0    (Called internally)",
      "     PHGLM                                0           0",
      "     USER                                 0           0",
  };
  ASSERT_GT(run.lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + expected.size()),
            expected)
      << run.output;
  // The warning is printed once, not again when the fit returns, and the
  // query is answered.
  EXPECT_EQ(countContaining(run, "ERROR"), 1);
  EXPECT_TRUE(contains(run, "       95% (LCI, UCI),         90% (LCI, UCI)"));
  EXPECT_EQ(run.lines.back(),
            " Construct CIs for different p or other values of covariates (1=YES, 0=NO)?");
}

}  // namespace
}  // namespace pctdiff::e2e
