// Input errors of the console dialogue and of the data file: every read
// that meets the end of the input or a value of the wrong kind, data files
// that are missing, are directories or end early, and the layouts of the
// data file and of the answers that must not change the transcript.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "run_pctdiff.h"
#include "support/test_support.h"

namespace pctdiff::e2e {
namespace {

const std::string kAnswered = "13 13\n2\n56.17 1.46\n0.25\n";

struct ConsoleCase {
  std::string answers;
  std::string lastLine;
};

TEST(ConsoleInputErrors, EveryReadReportsAnEndOfInputOrAWrongValueWithStatusOne) {
  const std::string ended = "pctdiff: input error: the input ended while ";
  const ConsoleCase cases[] = {
      // End of the input during each read.
      {"", ended + "an integer was expected for NOBS1"},
      {"13", ended + "an integer was expected for NOBS2"},
      {"13 13\n2\n", ended + "a real number was expected for covariate value 1"},
      {"13 13\n2\n56.17 1.46\n", ended + "a real number was expected for p"},
      {kAnswered, ended + "an integer was expected for the answer to the repeat question"},
      // A value that cannot be read as the expected kind at each read.
      {"x 13\n",
       "pctdiff: input error: \"x\" is not an integer; an integer was expected for NOBS1"},
      {"99999999999 1\n",
       "pctdiff: input error: \"99999999999\" is not a 32-bit integer; an integer was expected "
       "for NOBS1"},
      {"13 13\n2.5\n",
       "pctdiff: input error: \"2.5\" is not an integer; an integer was expected for NEF"},
      {"13 13\n2\n5x 1.46\n",
       "pctdiff: input error: \"5x\" is not a real number; a real number was expected for "
       "covariate value 1"},
      {"13 13\n2\n56.17 nan\n",
       "pctdiff: input error: \"nan\" is not a real number; a real number was expected for "
       "covariate value 2"},
      {"13 13\n2\n1e400 1.46\n",
       "pctdiff: input error: \"1e400\" is not within the single-precision range; a real "
       "number was expected for covariate value 1"},
      {"13 13\n2\n56.17 1.46\nnan\n",
       "pctdiff: input error: \"nan\" is not a real number; a real number was expected for p"},
      {kAnswered + "yes\n",
       "pctdiff: input error: \"yes\" is not an integer; an integer was expected for the answer "
       "to the repeat question"},
      {kAnswered + "1.5\n",
       "pctdiff: input error: \"1.5\" is not an integer; an integer was expected for the answer "
       "to the repeat question"},
  };
  for (const ConsoleCase& c : cases) {
    const ProgramRun run = runPctdiff(kOvarian, c.answers);
    EXPECT_EQ(run.status, 1) << c.answers;
    ASSERT_FALSE(run.lines.empty()) << c.answers;
    EXPECT_EQ(run.lines.back(), c.lastLine) << c.answers;
  }
}

TEST(ConsoleInput, RestOfAnswerLinesSignsAndLayoutLeaveTheSessionUnchanged) {
  const ProgramRun plain = runPctdiff(kOvarian, kAnswered + "0\n");
  ASSERT_EQ(plain.status, 0) << plain.output;
  // The rest of each answer line is discarded, whatever it holds; an
  // integer may carry a sign or leading zeros.
  const std::string variants[] = {
      "13 13 99 x\n2 junk\n56.17 1.46 7\n0.25 ,\n0 1\n",
      "+13 013\n+2\n56.17 1.46\n0.25\n0\n",
      "13,13\n2\n56.17,1.46,\n0.25\n0\n",
      "13\n13\n2\n56.17\n\n1.46\n0.25\n0\n",
  };
  for (const std::string& answers : variants) {
    const ProgramRun run = runPctdiff(kOvarian, answers);
    EXPECT_EQ(run.status, 0) << answers;
    EXPECT_EQ(run.output, plain.output) << answers;
  }
}

struct DataCase {
  std::string content;
  std::string answers;
  std::string messageAfterPath;
};

TEST(DataFileInputErrors, NameTheFileTheObservationAndTheColumnWithStatusOne) {
  const DataCase cases[] = {
      {"",
       "1 1\n1\n",
       ", observation 1, column 1: the file ends; 2 observations of 4 values were "
       "expected"},
      {"1 1",
       "1 1\n1\n",
       ", observation 1, column 3: the file ends; 2 observations of 4 values were expected"},
      {"1 1 1 2\n2 1 2 3\n",
       "2 1\n1\n",
       ", observation 3, column 1: the file ends; 3 observations of 4 values were expected"},
      {"1 1 1 2\n2 x 2 3\n", "1 1\n1\n", ", observation 2, column 2: \"x\" is not a real number"},
      {"1 1 1 0.5\nabc 1 2 4\n",
       "1 1\n1\n",
       ", observation 2, column 1: \"abc\" is not a real number"},
      {"1 1 1 0.5 2 1 2 1e4O\n",
       "1 1\n1\n",
       ", observation 2, column 4: \"1e4O\" is not a real number"},
      {"1 1 one 0.5\n2 1 2 1\n",
       "1 1\n1\n",
       ", observation 1, column 3: \"one\" is not a real number"},
  };
  for (const DataCase& c : cases) {
    const std::string path = writeTempFile("bad_data.txt", c.content);
    const ProgramRun run = runPctdiff(path, c.answers);
    EXPECT_EQ(run.status, 1) << c.content;
    ASSERT_FALSE(run.lines.empty()) << c.content;
    EXPECT_EQ(run.lines.back(), "pctdiff: input error: data file " + path + c.messageAfterPath)
        << c.content;
    // The sizes were asked once each: no prompt is repeated.
    ASSERT_EQ(run.lines.size(), 3u) << run.output;
  }
}

TEST(DataFileInputErrors, MissingFileOrDirectoryEndsTheRunAfterTheSizes) {
  const std::string directory = ::testing::TempDir() + "pctdiff_e2e_data_dir";
  ::mkdir(directory.c_str(), 0700);
  const ProgramRun run = runPctdiff(directory, "1 1\n1\n");
  EXPECT_EQ(run.status, 1);
  ASSERT_EQ(run.lines.size(), 3u) << run.output;
  EXPECT_EQ(run.lines[0], " Enter sample sizes for two groups: NOBS1, NOBS2");
  EXPECT_EQ(run.lines[1], " Enter number of covariates: NEF");
  EXPECT_EQ(run.lines[2], "pctdiff: input error: cannot read the data file " + directory);

  // A missing file is reported only once the sizes are known, and is not
  // created by the attempt.
  const std::string missing = ::testing::TempDir() + "pctdiff_e2e_never_written.txt";
  const ProgramRun absent = runPctdiff(missing, "1 1\n1\n");
  EXPECT_EQ(absent.status, 1);
  ASSERT_EQ(absent.lines.size(), 3u) << absent.output;
  EXPECT_EQ(absent.lines[2], "pctdiff: input error: cannot open the data file " + missing);
  struct stat info {};
  EXPECT_NE(::stat(missing.c_str(), &info), 0);
}

// The file's values with every separator replaced by `separator`.
std::string rejoined(const std::string& text, const std::string& separator) {
  std::istringstream values(text);
  std::string value, out;
  while (values >> value) out += value + separator;
  return out;
}

TEST(DataFileLayout, OneLineOneValuePerLineAndExtraValuesLoadTheSameSample) {
  const ProgramRun plain = runPctdiff(kOvarian, kAnswered + "0\n");
  ASSERT_EQ(plain.status, 0) << plain.output;
  const std::string text = testing::readFile(kOvarian);
  // A single line of about 1 MB: the values padded with blanks.
  std::string padded;
  {
    std::istringstream values(text);
    std::string value;
    while (values >> value) padded += value + std::string(8000, ' ');
  }
  ASSERT_GT(padded.size(), 1000000u);
  const std::string layouts[] = {
      rejoined(text, " "),                       // all values on one line, no line end
      rejoined(text, "\n"),                      // one value per line
      rejoined(text, ","),                       // commas only
      padded + "\n",                             // one line of 1 MB
      text + "1 2 3 4 5\n6 7 8\nnot numbers\n",  // values after the last one needed
  };
  for (const std::string& layout : layouts) {
    const std::string path = writeTempFile("layout.txt", layout);
    const ProgramRun run = runPctdiff(path, kAnswered + "0\n");
    EXPECT_EQ(run.status, 0) << layout.substr(0, 80);
    EXPECT_EQ(run.output, plain.output) << layout.substr(0, 80);
  }
}

}  // namespace
}  // namespace pctdiff::e2e
