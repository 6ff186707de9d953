/*
 * Checks the inline kernels against SAXPY and SDOT on random vectors by comparing bit patterns, so
 * a different order of rounding counts as a failure. Both forms start from copies of the same
 * data, and the vector comparisons run one element past the length, where a stray write would
 * show. A separate case covers a zero scale with hand-picked values, where the two families are
 * meant to differ.
 */
#include "numeric/inline_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "numeric/vector_kernels.h"

namespace pctdiff {
namespace {

std::vector<float> randomValues(std::mt19937& random, int count) {
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-20, 20);
  std::vector<float> values(static_cast<std::size_t>(count));
  // Magnitudes spread over about forty powers of two make sums round, so a changed order of
  // operations shows in the last bits.
  for (float& value : values) value = std::ldexp(mantissa(random), exponent(random));
  return values;
}

// Unlike a float comparison, this tells -0 from +0.
std::uint32_t bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// The inline forms give the library kernels' results bit for bit, at every
// length around the blocks of four, for the scalings SAXPY applies.
TEST(InlineKernels, RoundExactlyAsTheLibraryKernels) {
  std::mt19937 random(99);
  for (int n = 0; n <= 13; ++n) {
    SCOPED_TRACE(n);
    for (int trial = 0; trial < 20; ++trial) {
      // The extra element is a guard, and it keeps data() pointing at storage when n is 0.
      const std::vector<float> x = randomValues(random, n + 1);
      const std::vector<float> y = randomValues(random, n + 1);
      const std::vector<float> t = randomValues(random, n + 1);
      const float a = randomValues(random, 1)[0];
      const float b = randomValues(random, 1)[0];

      std::vector<float> inlineY = y;
      addScaledExact(n, a, x.data(), inlineY.data());
      std::vector<float> libraryY = y;
      SAXPY(n, a, x.data(), 1, libraryY.data(), 1);
      for (int i = 0; i <= n; ++i) EXPECT_EQ(bits(inlineY[i]), bits(libraryY[i])) << i;

      std::vector<float> inlineT = t;
      addTwoScaledExact(n, a, x.data(), b, y.data(), inlineT.data());
      std::vector<float> libraryT = t;
      SAXPY(n, a, x.data(), 1, libraryT.data(), 1);
      // Two calls in sequence fix the reference rounding: t + a*x is rounded before b*y is added.
      SAXPY(n, b, y.data(), 1, libraryT.data(), 1);
      for (int i = 0; i <= n; ++i) EXPECT_EQ(bits(inlineT[i]), bits(libraryT[i])) << i;

      EXPECT_EQ(bits(dotExact(n, x.data(), y.data())), bits(SDOT(n, x.data(), 1, y.data(), 1)));
    }
  }
}

// Unlike SAXPY, a zero scale is applied: 0 * infinity makes NaN, and
// -0 + 0 makes +0.
TEST(InlineKernels, ZeroScaleIsNotPassedOver) {
  const float x[2] = {std::numeric_limits<float>::infinity(), 1.0f};
  float y[2] = {1.0f, -0.0f};
  addScaledExact(2, 0.0f, x, y);
  EXPECT_TRUE(std::isnan(y[0]));
  EXPECT_EQ(bits(y[1]), bits(0.0f));
}

}  // namespace
}  // namespace pctdiff
