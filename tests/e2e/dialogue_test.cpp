// The dialogue's refusals, the mended faults and the input errors, seen
// from outside the program.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "run_pctdiff.h"

namespace pctdiff::e2e {
namespace {

// Runs the program on a data file with a scripted set of answers, then checks the exit status and
// the printed lines. A script follows the order of the reads: both group sizes, the number of
// covariates, then for each query the covariate values and p, and last the repeat answer. A
// refusal sends the dialogue back to an earlier prompt, so the script must give the answers from
// that prompt on again. A script that stops too soon ends the run with status 1, which some tests
// rely on.
const std::string kOvarianQuery = "56.17 1.46\n0.25\n";
const std::string kCovariatePrompt = " Specify the covariates under which the CIs are constructed";

// Compares whole lines, leading blanks included, so a test can tell how many times a prompt was
// asked and not just that it appeared.
int countLines(const ProgramRun& run, const std::string& line) {
  int count = 0;
  for (const std::string& l : run.lines) count += l == line ? 1 : 0;
  return count;
}

// The limits are judged only after both sizes and NEF are read, so each refused attempt uses up
// two answer lines. Five bad attempts and one good one give 5 refusals and 6 size prompts. The
// pair -1 and 27 adds up to an acceptable 26, so it passes only if each size is checked by itself.
TEST(Dialogue, CountsBeyondTheLimitsOrNegativeOrOverflowingAreAskedAgain) {
  // 2001 observations, NEF 13, negative counts and a sum beyond 32 bits are
  // refused; the ovarian sizes are then accepted.
  const ProgramRun run = runPctdiff(kOvarian,
                                    "2000 1\n2\n13 13\n13\n-1 27\n2\n13 13\n-2\n"
                                    "2147483647 1\n2\n13 13\n2\n" +
                                        kOvarianQuery + "0\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(countLines(run, " Dimension limits exceeded"), 5);
  EXPECT_EQ(countLines(run, kSizesPrompt), 6);
  ASSERT_GE(run.lines.size(), 4u);
  EXPECT_EQ(run.lines[2], " Dimension limits exceeded");
  EXPECT_EQ(run.lines[3], "");
  EXPECT_EQ(run.lines[4], kSizesPrompt);
}

// 1000 + 1000 = 2000 observations and 12 covariates are the largest accepted values; the first
// test shows 2001 and 13 refused.
TEST(Dialogue, LimitsThemselvesAreAccepted) {
  const ProgramRun run =
      runPctdiff(std::string(PCTDIFF_REFERENCE_DIR) + "/limit2000.txt", "1000 1000\n12\n");
  EXPECT_FALSE(contains(run, " Dimension limits exceeded"));
  EXPECT_TRUE(contains(run, kCovariatePrompt));
  EXPECT_EQ(run.status, 1);  // the script ends at the covariate prompt
}

// The bounds 0 and 1 are themselves refused, as is -0.5. Each refusal returns to the covariates
// and not to p, so the script repeats them: three refusals and the accepted query make 4 covariate
// prompts.
TEST(Dialogue, PercentileOutsideTheOpenIntervalIsRefusedAndCovariatesAskedAgain) {
  const ProgramRun run = runPctdiff(
      kOvarian,
      "13 13\n2\n56.17 1.46\n0\n56.17 1.46\n1\n56.17 1.46\n-0.5\n" + kOvarianQuery + "0\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(countLines(run, " The value of p should between 0 and 1"), 3);
  EXPECT_EQ(countLines(run, kCovariatePrompt), 4);
}

TEST(Dialogue, OnlyAnAnswerOfOneRepeats) {
  for (const char* answer : {"0", "2", "-1"}) {
    const ProgramRun run = runPctdiff(kOvarian, "13 13\n2\n" + kOvarianQuery + answer + "\n");
    EXPECT_EQ(run.status, 0) << answer;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), kRepeatPrompt) << answer;
  }
  const ProgramRun run =
      runPctdiff(kOvarian, "13 13\n2\n" + kOvarianQuery + "1\n" + kOvarianQuery + "0\n");
  EXPECT_EQ(countLines(run, kRepeatPrompt), 2);
}

// Two groups of 100 whose curves drop in two big steps, 0.7 at time 1 and 0
// at time 2, with a small variance: no candidate difference comes close to
// the level at either confidence. The covariate is balanced at every time,
// so its estimate is 0.
std::string twoStepData() {
  std::ostringstream data;
  for (int group = 1; group <= 2; ++group) {
    for (int row = 0; row < 100; ++row) {
      // Rows 0 to 29 fail at time 1, leaving 70 of 100, hence 0.7; the other 70 fail at time 2.
      // Both counts are even, so the alternating covariate splits each time equally.
      const int time = row < 30 ? 1 : 2;
      data << time << " 1 " << group << " " << (row % 2) << "\n";
    }
  }
  return data.str();
}

TEST(MendedFaults, NoAcceptedDifferenceRefusesTheQueryInsteadOfEndingTheRun) {
  const std::string path = writeTempFile("two_step.txt", twoStepData());
  const ProgramRun run = runPctdiff(path, "100 100\n1\n0\n0.5\n" + kOvarianQuery);
  // The percentile lines are written, then the refusal, then the covariates
  // are asked again; no difference or interval line.
  ASSERT_TRUE(contains(run, " Enter the suitable value of p or covariates")) << run.output;
  EXPECT_FALSE(contains(run, "       95% (LCI, UCI),         90% (LCI, UCI)"));
  // The search has no bound of its own; the assertion above that the line exists is what makes it
  // stop.
  std::size_t refusal = 0;
  while (run.lines[refusal] != " Enter the suitable value of p or covariates") ++refusal;
  EXPECT_NE(run.lines[refusal - 3].find("th percentile survival times"), std::string::npos);
  ASSERT_LT(refusal + 2, run.lines.size());
  EXPECT_EQ(run.lines[refusal + 1], "");
  EXPECT_EQ(run.lines[refusal + 2], kCovariatePrompt);
}

TEST(MendedFaults, GroupWithoutObservationsOrEventsEndsTheRunWithAClearLine) {
  std::string noEvents;
  for (int row = 0; row < 6; ++row) {
    // Rows 0 to 2 form group 1 with events at times 1 to 3; rows 3 to 5 form group 2, all
    // censored.
    noEvents += std::to_string(row + 1) + " " + (row < 3 ? "1" : "0") + " " +
                (row < 3 ? "1" : "2") + " " + std::to_string(row % 3) + "\n";
  }
  const std::string path = writeTempFile("no_events.txt", noEvents);
  const ProgramRun second = runPctdiff(path, "3 3\n1\n0\n0.5\n0\n");
  EXPECT_EQ(second.status, 1) << second.output;
  ASSERT_FALSE(second.lines.empty());
  EXPECT_EQ(second.lines.back(),
            "pctdiff: group 2 has no observed event, so its survival curve cannot be estimated");

  // A size of 0 passes the limit check that refuses negative sizes, so the run gets past the
  // prompts and ends with status 1 instead of asking again.
  const ProgramRun first = runPctdiff(kOvarian, "0 13\n2\n0\n0.5\n0\n");
  EXPECT_EQ(first.status, 1) << first.output;
  ASSERT_FALSE(first.lines.empty());
  EXPECT_EQ(first.lines.back(),
            "pctdiff: group 1 has no observations, so its survival curve cannot be estimated");
}

TEST(Dialogue, GroupTwoRefusalFollowsASpacerLine) {
  // Ovarian at the covariate means, p = 0.5: group 1 reaches the level,
  // group 2 does not.
  const ProgramRun run =
      runPctdiff(kOvarian, "13 13\n2\n56.17 1.46\n0.5\n" + kOvarianQuery + "0\n");
  // Status 0 shows that the refusal did not end the run: the second query and the final 0 were
  // still read.
  EXPECT_EQ(run.status, 0) << run.output;
  std::size_t at = 0;
  while (at < run.lines.size() && run.lines[at].rfind(" COVARIATES VALUES:", 0) != 0) ++at;
  ASSERT_LT(at + 4, run.lines.size()) << run.output;
  EXPECT_EQ(run.lines[at + 1], "  ");
  EXPECT_EQ(run.lines[at + 2], " Enter the suitable value of p or covariates");
  EXPECT_EQ(run.lines[at + 3], "");
  EXPECT_EQ(run.lines[at + 4], kCovariatePrompt);
}

// The twelfth value, 11, stands on its own answer line, so the read must continue past a line end.
// The values print as 4 + 5 + 3 = 12, the label taking up room on the first line.
TEST(Dialogue, TwelveCovariatesWrapTheCovariateLineAfterFourThenFiveValues) {
  const ProgramRun run = runPctdiff(std::string(PCTDIFF_REFERENCE_DIR) + "/limit2000.txt",
                                    "1000 1000\n12\n0 1 -2.5 3 4 5 6 7 8 9 10\n11\n0.5\n0\n");
  std::size_t at = 0;
  while (at < run.lines.size() && run.lines[at].rfind(" COVARIATES VALUES:", 0) != 0) ++at;
  ASSERT_LT(at + 2, run.lines.size()) << run.output;
  EXPECT_EQ(run.lines[at],
            " COVARIATES VALUES:  0.0000000E+00   1.000000      -2.500000       3.000000    ");
  EXPECT_EQ(run.lines[at + 1],
            "   4.000000       5.000000       6.000000       7.000000       8.000000    ");
  EXPECT_EQ(run.lines[at + 2], "   9.000000       10.00000       11.00000    ");
}

TEST(MendedFaults, RangeOfDifferencesTooWideForTheGridEndsTheRunWithAClearLine) {
  // Times in the hundreds of millions: 0.1 steps over the range would need
  // more points than a 32-bit count holds.
  std::string data;
  // Each group has times 1e8 to 4e8, so the differences run from -3e8 to 3e8; 6e8 / 0.1 is 6e9
  // steps, above 2147483647.
  for (int row = 0; row < 8; ++row) {
    data += std::to_string((row % 4 + 1) * 100000000) + " 1 " + (row < 4 ? "1" : "2") + " " +
            std::to_string(row % 2) + "\n";
  }
  const std::string path = writeTempFile("wide_range.txt", data);
  const ProgramRun run = runPctdiff(path, "4 4\n1\n0\n0.5\n0\n");
  EXPECT_EQ(run.status, 1) << run.output;
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(
      run.lines.back(),
      "pctdiff: the differences of the event times range from -3e+08 to 3e+08, too wide for a "
      "grid of steps of 0.1 (more than 2147483647 points)")
      << run.output;
}

TEST(MendedFaults, AGridOfABillionPointsIsSearchedWithinASmallAddressSpace) {
  // A range of 1e8 time units gives 1e9 grid points; the limits are found
  // from the runs of the pairs of event times, so the query is answered
  // within 1 GB of address space.
  if (kAddressSanitizer) {
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit given";
  }
  std::string data;
  // Times run from 1.25e7 to 5e7 in each group, so the differences span 7.5e7, or about 7.5e8
  // steps of 0.1, which a 32-bit count still holds.
  for (int row = 0; row < 8; ++row) {
    data += std::to_string((row % 4 + 1) * 12500000) + " 1 " + (row < 4 ? "1" : "2") + " " +
            std::to_string(row % 2) + "\n";
  }
  const std::string path = writeTempFile("huge_grid.txt", data);
  // The shell's ulimit -v counts in kilobytes, so 1000000 is about 1 GB.
  const ProgramRun run = runPctdiff(path, "4 4\n1\n0\n0.5\n0\n", "ulimit -v 1000000; ");
  EXPECT_EQ(run.status, 0) << run.output;
  ASSERT_GE(run.lines.size(), 4u);
  // Limits too wide for their ten-character fields print as asterisks, so this line shows that the
  // query was answered, not what the limits are.
  EXPECT_EQ(run.lines[run.lines.size() - 3], " (**********,**********),(**********,**********)")
      << run.output;
}

TEST(MendedFaults, NonFiniteDataValueIsAnInputErrorNamingObservationAndColumn) {
  // 1e40 is an ordinary number in double precision but lies beyond the single-precision maximum of
  // about 3.4e38.
  for (const char* value : {"inf", "nan", "1e40"}) {
    const std::string path = writeTempFile(
        "non_finite.txt", std::string("1 1 1 0.5\n2 1 1 0.5\n3 1 2 ") + value + "\n4 1 2 1\n");
    const ProgramRun run = runPctdiff(path, "2 2\n1\n");
    EXPECT_EQ(run.status, 1) << value;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_NE(run.lines.back().find("observation 3, column 4"), std::string::npos) << run.output;
  }
}

TEST(InputErrors, BadValuesEarlyEndsAndMissingFilesGiveStatusOne) {
  // Here data is the path of a file, not its contents, and lastLine must match the last output
  // line in full.
  struct Case {
    std::string data;
    std::string answers;
    std::string lastLine;
  };
  const std::string missing = ::testing::TempDir() + "pctdiff_missing_data.txt";
  // The second row lacks its fourth value, which is why the message names observation 2, column 4.
  const std::string shortFile = writeTempFile("short.txt", "1 1 1 0.5\n2 1 2\n");
  const Case cases[] = {
      {kOvarian,
       "13 x\n",
       "pctdiff: input error: \"x\" is not an integer; an integer was expected for NOBS2"},
      {kOvarian,
       "13 13\n",
       "pctdiff: input error: the input ended while an integer was expected for NEF"},
      {kOvarian,
       "13 13\n2\n56.17\n",
       "pctdiff: input error: the input ended while a real number was expected for covariate "
       "value 2"},
      {kOvarian,
       "13 13\n2\n56.17 1.46\nhalf\n",
       "pctdiff: input error: \"half\" is not a real number; a real number was expected for p"},
      {missing, "1 1\n1\n", "pctdiff: input error: cannot open the data file " + missing},
      {shortFile,
       "1 1\n1\n",
       "pctdiff: input error: data file " + shortFile +
           ", observation 2, column 4: the file ends; 2 observations of 4 values were expected"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runPctdiff(c.data, c.answers);
    EXPECT_EQ(run.status, 1) << c.answers;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), c.lastLine);
  }
}

TEST(CommandLine, HelpPrintsTheUsage) {
  const ProgramRun help = runPctdiff("--help", "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: pctdiff [DATA_FILE]"), std::string::npos);
}

}  // namespace
}  // namespace pctdiff::e2e

namespace pctdiff::e2e {
namespace {

// Two interval headings stand for two answered queries. If the answers file could not be opened,
// the script would be empty and the status check would fail, since input that ends at the first
// read gives status 1.
TEST(Examples, BundledVeteranSessionAnswersBothQueries) {
  const std::string dir = PCTDIFF_EXAMPLES_DIR;
  std::ifstream answers(dir + "/veteran.answers");
  std::ostringstream text;
  text << answers.rdbuf();
  const ProgramRun run = runPctdiff(dir + "/veteran.txt", text.str());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(countLines(run, "       95% (LCI, UCI),         90% (LCI, UCI)"), 2);
}

}  // namespace
}  // namespace pctdiff::e2e
