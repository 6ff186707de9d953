// The dialogue's engine under `analyse --as-dialogue`: the values it takes
// in single precision, refused at both ends of that range with the line,
// the column and the value, and 0 taken as it is.

#include "batch/dialogue_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_runner.h"

namespace pctdiff::batch {
namespace {

using testing::runAnalyse;
using testing::writeDataFile;

// The first line of the data files written in this file. The rows follow its order of time,
// status, group and covariate, so "4,1,a,-1e39" puts the extreme value in x.
const std::string kHeader = "time,status,grp,x\n";
// The first row's time and covariate are replaced by each case.
const std::string kRest = "5,1,a,2\n8,0,a,3\n9,1,a,1.5\n3,1,b,2\n6,1,b,0.5\n7,1,b,1\n12,0,b,2.5\n";

// Builds the command line shared by the tests: the data path, the columns, the dialogue's engine
// and CSV output, which the last test searches for its line. What a test adds is appended at the
// end.
std::vector<std::string> dialogueArgs(const std::string& path, std::vector<std::string> extra) {
  std::vector<std::string> args = {path,
                                   "--time",
                                   "time",
                                   "--status",
                                   "status",
                                   "--group",
                                   "grp",
                                   "--covariates",
                                   "x",
                                   "--as-dialogue",
                                   "--format",
                                   "csv"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Values are judged by magnitude, so the negative ones are refused like the positive ones. 1e39 is
// above the largest single-precision number, 1e-50 would become 0, and 1e-40 lies under the
// smallest normal one.
TEST(DialogueRun, ValuesBeyondEitherEndOfSinglePrecisionAreRefusedWithLineColumnAndValue) {
  const std::string beyond =
      " is beyond the single-precision range of the dialogue's engine (--as-dialogue): its "
      "largest magnitude is 3.4028235e+38";
  const std::string below =
      " is below the single-precision range of the dialogue's engine (--as-dialogue), where it "
      "would lose its digits or become 0: its smallest magnitude other than 0 is 1.1754944e-38";
  // The path is not known until the file is written, so each message starts after it, with the
  // line number.
  const struct {
    std::string firstRow;
    std::vector<std::string> extra;
    std::string message;  // after "pctdiff analyse: ", the path left out
  } cases[] = {
      {"1e39,1,a,1", {}, ":3: column \"time\": the value 1e+39" + beyond},
      {"1e-50,1,a,1", {}, ":3: column \"time\": the value 1e-50" + below},
      // A subnormal single-precision number keeps only some of its digits.
      {"1e-40,1,a,1", {}, ":3: column \"time\": the value 1e-40" + below},
      {"4,1,a,-1e39", {}, ":3: column \"x\": the value -1e+39" + beyond},
      {"4,1,a,-2.5e-45", {}, ":3: column \"x\": the value -2.5e-45" + below},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstRow);
    // The row is the second of the data, on line 3.
    const std::string path =
        writeDataFile("dialogue.csv", kHeader + "4,1,a,1\n" + c.firstRow + "\n" + kRest);
    // The engine must refuse the file although its other rows are all within range.
    const testing::CommandRun run = runAnalyse(dialogueArgs(path, c.extra));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The whole of the error output is compared, so a refusal of a data value is a single line
    // without the hint about --help.
    EXPECT_EQ(run.err, "pctdiff analyse: " + path + c.message + "\n");
  }
}

// The data file is in range, so the refusal can come only from the value given with --at. A value
// on the command line has no line or column to name, so the message quotes the profile and the
// covariate instead.
TEST(DialogueRun, ProfileValuesBeyondSinglePrecisionAreRefusedNamingTheProfile) {
  const std::string path = writeDataFile("dialogue-at.csv", kHeader + "4,1,a,1\n" + kRest);
  const struct {
    const char* profile;
    // The value is quoted twice, first as typed and then as a number, which is why 4e38 appears as
    // 4e+38 the second time.
    std::string message;
  } cases[] = {
      {"x=1e-50",
       "--at \"x=1e-50\": the value 1e-50 of \"x\" is below the single-precision range of the "
       "dialogue's engine (--as-dialogue), where it would lose its digits or become 0: its "
       "smallest magnitude other than 0 is 1.1754944e-38"},
      {"x=4e38",
       "--at \"x=4e38\": the value 4e+38 of \"x\" is beyond the single-precision range of the "
       "dialogue's engine (--as-dialogue): its largest magnitude is 3.4028235e+38"},
  };
  for (const auto& c : cases) {
    const testing::CommandRun run = runAnalyse(dialogueArgs(path, {"--at", c.profile}));
    EXPECT_EQ(run.status, 1) << c.profile;
    EXPECT_EQ(run.out, "");
    // Unlike a refusal of a data value, a bad option is followed by a second line that points to
    // --help.
    EXPECT_EQ(
        run.err,
        "pctdiff analyse: " + c.message + "\nTry 'pctdiff analyse --help' for more information.\n");
  }
}

// The limits belong to the range: 3.4028235e38 and 1.1754944e-38 are accepted, and 0 is exempt
// from the lower limit although its magnitude is below it.
TEST(DialogueRun, ZeroAndTheEndsOfTheRangeItselfAreTaken) {
  for (const char* row : {"0,1,a,0", "3.4028235e38,1,a,1.1754944e-38", "4,1,a,-3.4028235e38"}) {
    const std::string path = writeDataFile("dialogue-ok.csv", kHeader + row + "\n" + kRest);
    const testing::CommandRun run = runAnalyse(dialogueArgs(path, {}));
    // Only the exit status of a refusal is ruled out. Whether the engine reaches an answer with
    // such extreme numbers is not tested here.
    EXPECT_NE(run.status, 1) << row << ": " << run.err;
  }
  // A time of exactly 0 gives today's answer.
  const std::string path = writeDataFile("dialogue-zero.csv", kHeader + "0,1,a,1\n" + kRest);
  const testing::CommandRun run = runAnalyse(dialogueArgs(path, {}));
  EXPECT_EQ(run.status, 0) << run.err;
  // The line ends on both sides make this a match of one complete row. No --at was given, so the
  // row is that of the default profile, "mean".
  EXPECT_NE(run.out.find("\nmean,0.5,0.5,1.6875,,,,,,,,not_reached_group1,,,test,,,,,3.841459,"
                         "2.705543,conditional,,,,,,\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace pctdiff::batch
