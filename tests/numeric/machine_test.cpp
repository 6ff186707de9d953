/*
 * Checks the table of single-precision constants returned by AMACH, the NaN test IFNAN on chosen
 * bit patterns, and what happens when AMACH gets an index outside 1 to 8. The last part runs both
 * with stopping turned off, to see the returned NaN, and with the default setting, where the call
 * throws RunStopped after printing.
 */
#include "numeric/machine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "numeric/printed_messages.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

TEST(MachineConstants, TableOfSinglePrecisionValues) {
  EXPECT_EQ(AMACH(1), FLT_MIN);
  EXPECT_EQ(AMACH(2), FLT_MAX);
  // This is half of FLT_EPSILON, which is 2^-23.
  EXPECT_EQ(AMACH(3), std::ldexp(1.0f, -24));
  EXPECT_EQ(AMACH(4), FLT_EPSILON);
  // The expected value is log10(2), and the tolerance is half an epsilon relative to it, about
  // 1.8e-8.
  EXPECT_NEAR(AMACH(5), 0.30102999566398119521, 0.5 * FLT_EPSILON * 0.30103);
  // NaN is unequal even to itself, so an equality check could not succeed here.
  EXPECT_TRUE(IFNAN(AMACH(6)));
  EXPECT_EQ(AMACH(7), std::numeric_limits<float>::infinity());
  EXPECT_EQ(AMACH(8), -std::numeric_limits<float>::infinity());
}

TEST(NaNTest, ExponentAllOnesAndNonzeroFraction) {
  struct Case {
    std::uint32_t bits;
    bool isNaN;
  };
  const std::vector<Case> cases = {
      {0x7fc00000u, true},   // quiet NaN
      {0xffc00000u, true},   // negative quiet NaN
      {0x7f800001u, true},   // signalling NaN, smallest fraction
      {0x7fffffffu, true},   // largest fraction
      {0x7f800000u, false},  // +infinity
      {0xff800000u, false},  // -infinity
      {0x7f7fffffu, false},  // largest finite
      {0x00000000u, false},  // +0
      {0x80000000u, false},  // -0
      {0x00000001u, false},  // smallest subnormal
      {0x3f800000u, false},  // 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.bits);
    // The cast keeps the bit pattern, where a numeric conversion would turn the integer into an
    // ordinary finite number.
    EXPECT_EQ(IFNAN(std::bit_cast<float>(c.bits)), c.isNaN);
  }
}

class MachineMessages : public testing::ErrorStateTest {};

TEST_F(MachineMessages, ArgumentOutsideTableIsTerminalAndGivesNaN) {
  testing::keepRunningOnTerminalErrors();
  // 0 and 9 are the nearest indices outside the table.
  for (int n : {0, 9, -4}) {
    SCOPED_TRACE(n);
    console.clear();
    EXPECT_TRUE(IFNAN(AMACH(n)));
    EXPECT_EQ(N1RTY(1), 5);
    EXPECT_EQ(N1RCD(1), 5);
    const auto messages = testing::printedMessages(console.records());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].routine, "AMACH");
    EXPECT_EQ(messages[0].text,
              ".  The argument must be between 1 and 8 inclusive. N = " + std::to_string(n));
  }
}

TEST_F(MachineMessages, PrintedLayoutAndStop) {
  // The message is printed before the exception leaves AMACH, so the records can still be compared
  // afterwards.
  EXPECT_THROW(AMACH(9), RunStopped);
  EXPECT_EQ(console.records(),
            (std::vector<std::string>{
                "",
                " *** TERMINAL ERROR 5 from AMACH.  The argument must be between 1 and 8",
                " ***          inclusive. N = 9",
            }));
}

}  // namespace
}  // namespace pctdiff
