// Numbers as the writers show them: shortest round-trip text for CSV and
// JSON, six significant digits for a person, never asterisks.

#include "batch/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace pctdiff::batch {
namespace {

TEST(NumberText, ShortestTextReadsBackAsTheSameFloat) {
  const float values[] = {0.1f,
                          28.604012f,
                          -295.0f,
                          7499.9873f,
                          3.0000148f,
                          1.0f / 3.0f,
                          1e-30f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::denorm_min(),
                          -0.0f};
  for (const float value : values) {
    const std::string text = shortestText(value);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    EXPECT_EQ(text.find('*'), std::string::npos);
  }
  EXPECT_EQ(shortestText(0.1f), "0.1");
  EXPECT_EQ(shortestText(28.604012f), "28.604012");
  EXPECT_EQ(shortestText(std::numeric_limits<float>::infinity()), "inf");
}

TEST(NumberText, ReadableTextHasSixSignificantDigitsAtEveryScale) {
  struct Case {
    float value;
    const char* shown;
  };
  const Case cases[] = {
      {7499.9873f, "7499.99"},
      {-146.299255f, "-146.299"},
      {28.604012f, "28.604"},
      {3.0000148f, "3.00001"},
      {0.000123456f, "0.000123456"},
      {-0.0338581f, "-0.0338581"},
      {1234567.0f, "1234567"},
      {2.5e-7f, "2.5e-07"},
      {-1.23456789e-5f, "-1.23457e-05"},
      {3e20f, "3e+20"},
      {60.9f, "60.9"},
      {-12.0f, "-12"},
      {0.0f, "0"},
      {-0.0f, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(readableText(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace pctdiff::batch
