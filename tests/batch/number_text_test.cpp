// Numbers as the text report shows them: six significant digits for a
// person, never asterisks.

#include "batch/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pctdiff::batch {
namespace {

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
