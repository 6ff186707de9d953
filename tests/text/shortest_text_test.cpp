// The shortest texts that read back as the same value: the notation each
// chooses, at the ends of the single-precision range and beyond.

#include "text/shortest_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace pctdiff::text {
namespace {

// Reading back must give exactly the same value, with no tolerance. The inputs include the largest
// float and the smallest subnormal one, where an exponent would be the natural notation but the
// fixed text has to do without.
TEST(ShortestText, ReadsBackAsTheSameValueInEitherNotation) {
  const float values[] = {0.1f,
                          28.604012f,
                          -295.0f,
                          7499.9873f,
                          3.0000148f,
                          1.0f / 3.0f,
                          1e-30f,
                          1e30f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::denorm_min(),
                          -0.0f};
  for (const float value : values) {
    for (const std::string& text : {shortestText(value), shortestFixedText(value)}) {
      EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    }
    EXPECT_EQ(shortestFixedText(value).find('e'), std::string::npos) << value;
  }
  // 0.1 + 0.2 is not the double nearest to 0.3, so its text must keep enough digits to tell the
  // two apart.
  const double doubles[] = {0.1, 0.1 + 0.2, 1e300, -2.5e-300, 28.604012f};
  for (const double value : doubles) {
    EXPECT_EQ(std::strtod(shortestText(value).c_str(), nullptr), value) << value;
  }
}

TEST(ShortestText, MachineTextIsCompactAndFixedTextNeverHasAnExponent) {
  // The fixed text of 1e30f spells out the float's exact value, which is not a round power of ten.
  const struct {
    float value;
    const char* shortest;
    const char* fixed;
  } cases[] = {
      {0.1f, "0.1", "0.1"},
      {28.604012f, "28.604012", "28.604012"},
      {0.999f, "0.999", "0.999"},
      {1e-7f, "1e-07", "0.0000001"},
      {1e30f, "1e+30", "1000000015047466219876688855040"},
      {-2.5f, "-2.5", "-2.5"},
      {std::numeric_limits<float>::infinity(), "inf", "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf", "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan", "nan"},
  };
  // NaN can be covered here because texts are compared; as a value it would not equal itself after
  // reading back.
  for (const auto& c : cases) {
    EXPECT_EQ(shortestText(c.value), c.shortest) << c.fixed;
    EXPECT_EQ(shortestFixedText(c.value), c.fixed) << c.shortest;
  }
  EXPECT_EQ(shortestText(0.1 + 0.2), "0.30000000000000004");
  // A result of the dialogue's engine is written as the float it is.
  EXPECT_EQ(shortestText(static_cast<double>(28.604012f), true), "28.604012");
  // The same double needs 16 digits to read back as a double, but only 8 when the flag asks for
  // the float.
  EXPECT_EQ(shortestText(static_cast<double>(28.604012f), false), "28.60401153564453");
}

}  // namespace
}  // namespace pctdiff::text
