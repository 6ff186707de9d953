/*
 * Checks the argument validators by what they print to a captured console, how far they move the
 * caller's code, and the error state they leave behind. The fixture pushes a routine name, so each
 * failing validator reports under the name on top of the stack. Every validator takes the code by
 * reference and advances it by its fixed number of tests, pass or fail, which keeps each message
 * number tied to one test in a sequence. A failure leaves error type 5 pending, and popping the
 * name then throws RunStopped.
 */
#include "dialogue/argument_checks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "dialogue/error_stack.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using Records = std::vector<std::string>;

class ArgumentCheck : public testing::ErrorStateTest {
 protected:
  void SetUp() override { E1PSH("WRRRN"); }
  // Header lines of the messages printed so far.
  std::vector<std::string> headers() const {
    std::vector<std::string> found;
    for (const std::string& record : console.records()) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // Blank records, continuation lines and warnings are left out.
      if (record.rfind(" *** TERMINAL", 0) == 0) found.push_back(record);
    }
    return found;
  }
};

TEST_F(ArgumentCheck, PrintedExamplesOfAMatrixPrinter) {
  int code = 1;
  CHKRNG(-1, "NRA", 0, -1, code);
  EXPECT_EQ(code, 2);
  const Records first = {
      "",
      " *** TERMINAL ERROR 1 from WRRRN.  NRA = -1.  NRA must be greater than or",
      " ***          equal to 0.",
  };
  EXPECT_EQ(console.records(), first);

  console.clear();
  code = 1;
  // Both bound tests pass (10 >= 0, 5 > 0) and use up codes 1 and 2, so the failing order test 10
  // <= 5 prints as error 3 and code ends at 4.
  CHKDIM(0, 10, "NRA", 5, "LDA", code);
  const Records third = {
      "",
      " *** TERMINAL ERROR 3 from WRRRN.  NRA = 10 and LDA = 5.  NRA must be less",
      " ***          than or equal to LDA.",
  };
  EXPECT_EQ(console.records(), third);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(N1RTY(0), 5);
  EXPECT_THROW(E1POP("WRRRN"), RunStopped);
}

TEST_F(ArgumentCheck, PassingChecksRecordNothingButAdvanceTheCounter) {
  int code = 1;
  // An upper limit below the lower one (-1 < 0) means there is no upper limit, so 0 passes.
  CHKRNG(0, "N", 0, -1, code);
  CHKRNG(2, "IOPT", -2, 2, code);
  CHKORD(3, "N", 3, "LDA", code);
  CHKLIM(1, 4, "N", 4, "LDA", code);
  CHKDIM(0, 0, "NRA", 1, "LDA", code);
  CHKNNR(0.0f, "EPS", code);
  // A NaN compares false with zero and so does not count as negative; the same holds for negative
  // zero below.
  CHKNNR(std::numeric_limits<float>::quiet_NaN(), "EPS", code);
  CHKNNR(-0.0f, "EPS", code);
  EXPECT_EQ(code, 1 + 1 + 1 + 1 + 2 + 3 + 1 + 1 + 1);
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(N1RTY(0), 0);
  // Nothing was handed over: a placeholder after the checks stays unfilled.
  E1MES(6, 1, "%(I1)");
  EXPECT_EQ(console.records().at(1), " *** WARNING  ERROR 1 from WRRRN.  %(I1)");
  // A pending warning, unlike a terminal error, does not stop the run when the name is popped.
  EXPECT_NO_THROW(E1POP("WRRRN"));
}

TEST_F(ArgumentCheck, RangeAndLowerBoundWordings) {
  struct Case {
    int value;
    int low;
    int high;
    const char* header;
  };
  const Case cases[] = {
      {-1, 0, -1, " *** TERMINAL ERROR 1 from WRRRN.  IOPT = -1.  IOPT must be greater than or"},
      {3, -2, 2, " *** TERMINAL ERROR 1 from WRRRN.  IOPT = 3.  IOPT must be greater than or"},
      {-3, -2, 2, " *** TERMINAL ERROR 1 from WRRRN.  IOPT = -3.  IOPT must be greater than or"},
  };
  for (const Case& c : cases) {
    console.clear();
    int code = 1;
    CHKRNG(c.value, "IOPT", c.low, c.high, code);
    EXPECT_EQ(code, 2);
    const Records records = console.records();
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[1], c.header);
  }
  // The console is cleared before each case, so it still holds the last one, where both limits are
  // worded.
  EXPECT_EQ(console.records().at(2), " ***          equal to -2 and less than or equal to 2.");
}

TEST_F(ArgumentCheck, OrderWording) {
  int code = 4;
  CHKORD(7, "NCOL", 6, "LDX", code);
  EXPECT_EQ(code, 5);
  const Records expected = {
      "",
      " *** TERMINAL ERROR 4 from WRRRN.  NCOL = 7 and LDX = 6.  NCOL must be less",
      " ***          than or equal to LDX.",
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(ArgumentCheck, CodesArePositionsInTheSequenceWhicheverTestsFire) {
  // CHKLIM stands for tests 1-2, CHKDIM for 3-5, CHKNNR for 6.
  struct Case {
    const char* name;
    int limValue, limValue2, dimValue, dimValue2;
    float real;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"none", 1, 5, 1, 5, 1.0f, {}},
      {"lower bound of CHKLIM", -1, 5, 1, 5, 1.0f, {1}},
      {"order of CHKLIM", 6, 5, 1, 5, 1.0f, {2}},
      {"order skipped when value2 is 0", 6, 0, 1, 5, 1.0f, {}},
      {"order skipped when value2 is negative", 6, -2, 9, 5, 1.0f, {5}},
      {"all of CHKDIM", 1, 5, -1, 0, -2.0f, {3, 4, 6}},
      {"CHKDIM order only", 1, 5, 9, 8, 1.0f, {5}},
  };
  for (const Case& c : cases) {
    // Without the reset, the type 5 left by a failing case would still be pending when the next
    // case expects 0.
    resetErrorState();
    console.clear();
    E1PSH("CALLER");
    int code = 1;
    CHKLIM(0, c.limValue, "N", c.limValue2, "LDA", code);
    CHKDIM(0, c.dimValue, "M", c.dimValue2, "LDB", code);
    CHKNNR(c.real, "TOL", code);
    EXPECT_EQ(code, 7) << c.name;
    std::vector<int> printed;
    for (const std::string& header : headers()) {
      // The number starts right after the prefix, and stoi stops at the blank before "from".
      printed.push_back(std::stoi(header.substr(std::string(" *** TERMINAL ERROR ").size())));
    }
    EXPECT_EQ(printed, c.codes) << c.name;
    EXPECT_EQ(N1RTY(0), c.codes.empty() ? 0 : 5) << c.name;
  }
}

TEST_F(ArgumentCheck, StarredNameSkipsTheLowerBoundAndDropsTheMarker) {
  int code = 1;
  CHKDIM(1, 0, "N", 1, "LDA", code);
  CHKDIM(1, 0, "*N", 1, "LDB", code);
  // The three calls own codes 1-3, 4-6 and 7-9. The second prints nothing although 0 < 1, because
  // the star skips its lower bound; here 9 > 8 fails the third test of its call, hence error 9.
  CHKDIM(1, 9, "*N", 8, "LDC", code);
  EXPECT_EQ(code, 10);
  const std::vector<std::string> expected = {
      " *** TERMINAL ERROR 1 from WRRRN.  N = 0.  N must be greater than or equal to",
      " *** TERMINAL ERROR 9 from WRRRN.  N = 9 and LDC = 8.  N must be less than or",
  };
  EXPECT_EQ(headers(), expected);
  EXPECT_EQ(console.text().find("*N"), std::string::npos);
}

TEST_F(ArgumentCheck, SecondValueOfDimensionCheckMustBePositive) {
  int code = 1;
  // Only the test on LDA fires, with code 2. The order test is skipped for a second value that is
  // not positive, so 3 > 0 adds no further header.
  CHKDIM(0, 3, "NRA", 0, "LDA", code);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(headers(),
            std::vector<std::string>{
                " *** TERMINAL ERROR 2 from WRRRN.  LDA = 0.  LDA must be greater than or"});
}

TEST_F(ArgumentCheck, NonNegativeRealWording) {
  int code = 11;
  CHKNNR(-0.5f, "EPS", code);
  EXPECT_EQ(code, 12);
  const Records expected = {
      "",
      " *** TERMINAL ERROR 11 from WRRRN.  EPS = -5.000000E-01.  EPS must be greater",
      " ***          than or equal to zero.",
  };
  EXPECT_EQ(console.records(), expected);
  code = 1;
  console.clear();
  CHKNNR(-std::numeric_limits<float>::infinity(), "EPS", code);
  EXPECT_EQ(headers().at(0),
            " *** TERMINAL ERROR 1 from WRRRN.  EPS = -Inf.  EPS must be greater than or");
}

TEST_F(ArgumentCheck, MessagesCarryTheCallersNameWithTracebackWhenDeep) {
  E1PSH("W2RRL");
  int code = 1;
  CHKRNG(-1, "NRA", 0, -1, code);
  const Records records = console.records();
  // The message takes the first three records; the traceback's rows of names begin at index 6,
  // innermost routine first. Type 5 and code 1 are held by W2RRL alone, while WRRRN shows zeros.
  ASSERT_EQ(records.size(), 3u + 3u + 3u);
  EXPECT_EQ(records[1].substr(0, 33), " *** TERMINAL ERROR 1 from W2RRL.");
  EXPECT_EQ(records[6],
            "     W2RRL                                5           1    (Called internally)");
  EXPECT_EQ(records[7], "     WRRRN                                0           0");
  EXPECT_THROW(E1POP("W2RRL"), RunStopped);
}

}  // namespace
}  // namespace pctdiff
