// The numbers of the command line: each numeric option read strictly, and
// refused before any work with a message that names the option, quotes the
// text and says what is wrong with it.

#include "batch/option_numbers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch_error.h"
#include "command_runner.h"

namespace pctdiff::batch {
namespace {

using testing::runAnalyse;
using testing::writeDataFile;

// Ten rows with distinct times, five in each of the groups a and b, with one censored row in each
// (a at 3, b at 6). The header names are the ones withStudy passes as column options, so the two
// must change together.
const std::string kStudy =
    "time,status,trt,age\n5,1,a,40\n3,0,a,50\n8,1,a,45\n4,1,b,60\n6,0,b,55\n7,1,b,65\n"
    "9,1,a,52\n2,1,b,48\n10,1,a,44\n11,1,b,58\n";

// Builds one command line: the file, the options that choose its columns, then the test's own
// arguments. The extra ones go last, so an option given again comes after the one here. The
// --no-header case relies on this: its second --time is the one the message quotes, "0x1" and not
// "time".
std::vector<std::string> withStudy(const std::string& path, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {
      path, "--time", "time", "--status", "status", "--group", "trt", "--covariates", "age"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Runs the command once per case and checks the four signs of a refusal: exit status 1, nothing on
// standard output, the exact text on standard error and no plot file.
TEST(OptionNumbers, EachNumericOptionIsReadStrictlyAndRefusedWithWhatIsWrong) {
  // Some values are chosen to look valid if digits were lost. 4294967316 is 2^32 + 20, so cut to
  // 32 bits it would be 20, the smallest count accepted; 18446744073709551616 is 2^64 and would
  // wrap to the valid seed 0. A minus sign is reported before the size, as for
  // -99999999999999999999999, but "-0" counts as malformed, not negative.
  const struct {
    std::vector<std::string> extra;
    std::string message;  // after "pctdiff analyse: "
  } cases[] = {
      // --p: the whole list, its items and the parts of a range.
      {{"--p", ""}, "--p: \"\" is empty"},
      {{"--p", "0.5,"}, "--p: item 2 of \"0.5,\" is empty"},
      {{"--p", "0.25,,0.5"}, "--p: item 2 of \"0.25,,0.5\" is empty"},
      {{"--p", "0.5x"}, "--p: \"0.5x\" is not a number"},
      {{"--p", "0x0.8"}, "--p: \"0x0.8\" is not a number"},
      {{"--p", "nan"}, "--p: \"nan\" is not a number"},
      {{"--p", "1e999"}, "--p: \"1e999\" is beyond the range of double precision"},
      {{"--p", "1.5"}, "--p: \"1.5\" is not a level between 0 and 1 (0 < p < 1)"},
      {{"--p", "0.1:0.5x:0.1"}, "--p: \"0.1:0.5x:0.1\": TO \"0.5x\" is not a number"},
      {{"--p", "0.1::0.1"}, "--p: \"0.1::0.1\": TO \"\" is empty"},
      // Whole numbers: no sign, hex, exponent, point, blank or wrapping.
      {{"--bootstrap", ""}, "--bootstrap: \"\" is empty"},
      {{"--bootstrap", "0x20"},
       "--bootstrap: \"0x20\" is not a whole number (decimal digits only)"},
      {{"--bootstrap", "1e3"}, "--bootstrap: \"1e3\" is not a whole number (decimal digits only)"},
      {{"--bootstrap", "100.0"},
       "--bootstrap: \"100.0\" is not a whole number (decimal digits only)"},
      {{"--bootstrap", "+100"},
       "--bootstrap: \"+100\" is not a whole number (decimal digits only)"},
      {{"--bootstrap", " 100"},
       "--bootstrap: \" 100\" is not a whole number (decimal digits only)"},
      {{"--bootstrap", "100 "},
       "--bootstrap: \"100 \" is not a whole number (decimal digits only)"},
      {{"--bootstrap", "-5"}, "--bootstrap: \"-5\" is negative (the range is 20 to 1000000)"},
      {{"--bootstrap", "19"}, "--bootstrap: \"19\" is not in the range 20 to 1000000"},
      {{"--bootstrap", "1000001"}, "--bootstrap: \"1000001\" is not in the range 20 to 1000000"},
      {{"--bootstrap", "4294967316"},
       "--bootstrap: \"4294967316\" is not in the range 20 to 1000000"},
      {{"--bootstrap", "99999999999999999999999"},
       "--bootstrap: \"99999999999999999999999\" is not in the range 20 to 1000000"},
      {{"--seed", "-1"},
       "--seed: \"-1\" is negative (the range is 0 to 18446744073709551615, 2^64 - 1)"},
      {{"--seed", "18446744073709551616"},
       "--seed: \"18446744073709551616\" is not in the range 0 to 18446744073709551615, 2^64 - 1"},
      {{"--seed", "0x10"}, "--seed: \"0x10\" is not a whole number (decimal digits only)"},
      {{"--seed", "-0"}, "--seed: \"-0\" is not a whole number (decimal digits only)"},
      {{"--threads", "-99999999999999999999999"},
       "--threads: \"-99999999999999999999999\" is negative (the range is 1 to 1024)"},
      {{"--seed", ""}, "--seed: \"\" is empty"},
      {{"--threads", "abc"}, "--threads: \"abc\" is not a whole number (decimal digits only)"},
      {{"--threads", "0"}, "--threads: \"0\" is not in the range 1 to 1024"},
      {{"--threads", "1025"}, "--threads: \"1025\" is not in the range 1 to 1024"},
      {{"--threads", "-2"}, "--threads: \"-2\" is negative (the range is 1 to 1024)"},
      // Profile values.
      {{"--at", "age="}, "--at \"age=\": the value \"\" of \"age\" is empty"},
      {{"--at", "age=0x10"}, "--at \"age=0x10\": the value \"0x10\" of \"age\" is not a number"},
      {{"--at", "age=6O"}, "--at \"age=6O\": the value \"6O\" of \"age\" is not a number"},
      {{"--at", "age=1e999"},
       "--at \"age=1e999\": the value \"1e999\" of \"age\" is beyond the range of double "
       "precision"},
      // --no-header column numbers.
      {{"--no-header", "--time", "0x1"},
       "--time: \"0x1\" is not a column number (1, 2, ...), as --no-header needs"},
  };
  const std::string data = writeDataFile("numbers.csv", kStudy);
  for (const auto& c : cases) {
    // Brackets around each argument keep empty and blank-padded ones visible in a failure, as in
    // "[--bootstrap] [ 100] ".
    std::string shown;
    for (const std::string& arg : c.extra) shown += "[" + arg + "] ";
    SCOPED_TRACE(shown);
    // With --plot: the refusal comes before any work, so no page is drawn.
    const std::string plot =
        ::testing::TempDir() + "pctdiff_numbers_" + std::to_string(::getpid()) + ".svg";
    // The same valid options are added to every case, after its own arguments.
    std::vector<std::string> extra = c.extra;
    extra.insert(extra.end(), {"--interval", "calibrated", "--plot", plot});
    const testing::CommandRun run = runAnalyse(withStudy(data, extra));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The whole of standard error is compared, so a second complaint would fail the case too. With
    // --no-header the name given to --status is no column number either, yet only --time is
    // reported.
    EXPECT_EQ(
        run.err,
        "pctdiff analyse: " + c.message + "\nTry 'pctdiff analyse --help' for more information.\n");
    // access returns 0 when the file exists, so any other value means that no page was written.
    EXPECT_NE(::access(plot.c_str(), F_OK), 0) << "a page was drawn";
    // All cases share one plot path, so a page drawn by mistake is deleted here; left behind, it
    // would fail the cases after it as well.
    std::remove(plot.c_str());
  }
}

TEST(OptionNumbers, WellFormedNumbersAtTheEndsOfTheirRangesAreTaken) {
  const std::string data = writeDataFile("numbers-ok.csv", kStudy);
  // The --p rows show what is looser for levels than for whole numbers: blanks around an item and
  // a plus sign are taken. Leading zeros are allowed in a seed, and an exponent in a profile
  // value, where -1.5e1 is -15.
  const std::vector<std::vector<std::string>> accepted = {
      {"--seed", "18446744073709551615"},
      {"--seed", "0"},
      {"--seed", "007"},
      {"--bootstrap", "20", "--threads", "1"},
      {"--threads", "1024", "--bootstrap", "20"},
      {"--p", " 0.25 , 0.5"},
      {"--p", "+0.5"},
      {"--at", "age=-1.5e1"},
  };
  for (const std::vector<std::string>& extra : accepted) {
    // Names the run by its first option's value, so each row needs at least two arguments.
    SCOPED_TRACE(extra[1]);
    std::vector<std::string> args = extra;
    args.insert(args.end(), {"--interval", "calibrated", "--format", "csv"});
    // Rows without their own --bootstrap get 20, the smallest count accepted, which keeps the run
    // short; the check avoids giving the option twice.
    if (std::find(args.begin(), args.end(), "--bootstrap") == args.end()) {
      args.insert(args.end(), {"--bootstrap", "20"});
    }
    const testing::CommandRun run = runAnalyse(withStudy(data, args));
    EXPECT_EQ(run.status, 0) << run.err;
  }
  // The seed is the one given, to the last digit.
  const testing::CommandRun run = runAnalyse(withStudy(data,
                                                       {"--seed",
                                                        "18446744073709551615",
                                                        "--interval",
                                                        "calibrated",
                                                        "--bootstrap",
                                                        "20",
                                                        "--format",
                                                        "json"}));
  // The largest seed shows a loss of digits: passed through a double, 2^64 - 1 would round to 2^64
  // and end in 616, and as a signed 64-bit number it would print as -1.
  EXPECT_NE(run.out.find("18446744073709551615"), std::string::npos);
}

}  // namespace
}  // namespace pctdiff::batch
