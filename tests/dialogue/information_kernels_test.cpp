/*
 * Checks two matrix updates, an outer product and a failure-information update, bit for bit
 * against plain loops that define the expected rounding. Random inputs are given to a reference
 * and to the kernels from identical starting matrices, and the results are compared as bit
 * patterns. One test also surrounds the padded columns with a sentinel to catch stray writes;
 * another compares whole matrices at sizes around the column chunk.
 */
#include "dialogue/information_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace pctdiff {
namespace {

// The updates element by element, written from their contracts: each
// element rounded as SAXPY rounds y + a * x.
float saxpyElement(float y, float a, float x) {
  // The product of two floats is exact in double, so nothing is rounded before the addition.
  // Multiplying in single would round once more and give other bits.
  return static_cast<float>(y + static_cast<double>(a) * x);
}

// The factor w * z(j) is rounded to single once per column, before it meets any row, so a kernel
// has to form it the same way to match.
void referenceOuterProduct(int n, float w, const float* z, float* m, int ldm) {
  for (int j = 1; j <= n; ++j) {
    const float a = w * z[j - 1];
    for (int i = 1; i <= paddedLength(j, n); ++i) {
      float& element = m[(j - 1) * ldm + i - 1];
      element = saxpyElement(element, a, z[i - 1]);
    }
  }
}

// Adds share * (s - v v' / d) as two successive updates, each rounded to single; merging them
// would change the bits. The factor b is formed by dividing first: share 0.25, v(j) = 3 and d = 2
// give 1.5, then b = -0.375.
void referenceFailureInformation(
    int n, float share, const float* s, int lds, const float* v, float d, float* c, int ldc) {
  for (int j = 1; j <= n; ++j) {
    const float b = -share * (v[j - 1] / d);
    for (int i = 1; i <= paddedLength(j, n); ++i) {
      float& element = c[(j - 1) * ldc + i - 1];
      element = saxpyElement(saxpyElement(element, share, s[(j - 1) * lds + i - 1]), b, v[i - 1]);
    }
  }
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    // Comparing bits tells +0 from -0 and lets a NaN match an identical NaN, neither of which ==
    // would do.
    if (std::bit_cast<std::uint32_t>(a[k]) != std::bit_cast<std::uint32_t>(b[k])) return false;
  }
  return true;
}

// Values of all magnitudes and both signs, so that sums round differently
// in single and double precision.
std::vector<float> randomValues(std::mt19937& random, std::size_t count) {
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-12, 12);
  std::vector<float> values(count);
  // Scaling by a power of two is exact here, so each value keeps its random mantissa, and
  // magnitudes reach at most 4096.
  for (float& value : values) value = std::ldexp(mantissa(random), exponent(random));
  return values;
}

TEST(InformationKernels, PaddedLengthsAreWholeBlocksOfFourUpToN) {
  const int n = 10;
  // The length is j rounded up to a multiple of 4, then capped at n: column 5 gets 8 rows, while
  // column 9 would get 12 and is cut to 10.
  const int expected[] = {4, 4, 4, 4, 8, 8, 8, 8, 10, 10};
  for (int j = 1; j <= n; ++j) EXPECT_EQ(paddedLength(j, n), expected[j - 1]) << j;
  EXPECT_EQ(paddedLength(1, 1), 1);
  EXPECT_EQ(paddedLength(3, 3), 3);
  EXPECT_EQ(paddedLength(4, 4), 4);
  EXPECT_EQ(paddedLength(5, 8), 8);
}

// Every order up to past two blocks, leading dimensions beyond N, and the
// matrices inside a larger buffer of a sentinel: the updates round element
// for element as the contract says, whichever instructions form them, and
// write nothing outside the padded columns. The sizes run through the
// smallest ones and both sides of the kernels' chunks of 64 columns.
TEST(InformationKernels, BothFormsRoundAsTheContractAndStayInThePaddedColumns) {
  std::mt19937 random(20240607);
  const float sentinel = -12345.0f;
  std::vector<int> sizes;
  for (int n = 1; n <= 13; ++n) sizes.push_back(n);
  for (int n : {63, 64, 65, 128, 129}) sizes.push_back(n);
  for (const int n : sizes) {
    // With three extra rows the leading dimension differs from N, so a kernel that steps from
    // column to column by N lands on the wrong elements.
    for (int extra : {0, 3}) {
      SCOPED_TRACE(::testing::Message() << "N " << n << ", LD " << n + extra);
      const int ld = n + extra;
      const std::size_t size = static_cast<std::size_t>(ld) * n;
      const std::vector<float> z = randomValues(random, static_cast<std::size_t>(n));
      const std::vector<float> start = randomValues(random, size);
      const std::vector<float> moments = randomValues(random, size);
      const float w = 0.7319f;
      const float share = 0.0137f;
      const float d = 3.25f;

      std::vector<float> expected = start;
      referenceOuterProduct(n, w, z.data(), expected.data(), ld);
      // Both references start from the same matrix, and z serves as the vector v of the failure
      // update as well.
      std::vector<float> expectedInformation = start;
      referenceFailureInformation(
          n, share, moments.data(), ld, z.data(), d, expectedInformation.data(), ld);

      // Form 0 calls the general entry points and form 1 the portable ones directly. The buffers
      // are rebuilt for each form, so neither sees the other's results.
      for (int form = 0; form < 2; ++form) {
        // Front and back guards around the matrix; elements outside the
        // padded columns are the sentinel too.
        const std::size_t guard = 8;
        std::vector<float> buffer(size + 2 * guard, sentinel);
        std::vector<float> outside(size + 2 * guard, sentinel);
        for (int j = 1; j <= n; ++j) {
          for (int i = 1; i <= paddedLength(j, n); ++i) {
            const std::size_t at = static_cast<std::size_t>((j - 1) * ld + i - 1);
            buffer[guard + at] = start[at];
          }
        }
        // The copy must be taken before the outer product runs, so that the failure update starts
        // from the untouched matrix.
        std::vector<float> information = buffer;
        if (form == 0) {
          addOuterProduct(n, w, z.data(), buffer.data() + guard, ld);
          addFailureInformation(
              n, share, moments.data(), ld, z.data(), d, information.data() + guard, ld);
        } else {
          information_kernels::addOuterProductPortable(n, w, z.data(), buffer.data() + guard, ld);
          information_kernels::addFailureInformationPortable(
              n, share, moments.data(), ld, z.data(), d, information.data() + guard, ld);
        }
        for (std::size_t k = 0; k < buffer.size(); ++k) {
          // The bounds come first because k - guard is unsigned and would wrap below the guard.
          // Quotient and remainder by ld then give column and row: with n = 5 and ld = 8, offset
          // 12 is row 5 of column 2, outside its 4 padded rows.
          const bool inside = k >= guard && k < guard + size &&
                              static_cast<int>((k - guard) % ld) <
                                  paddedLength(static_cast<int>((k - guard) / ld) + 1, n);
          if (!inside) {
            // A stray write ends the test at once, whereas rounding differences below are all
            // reported.
            ASSERT_EQ(buffer[k], sentinel) << "outer product wrote element " << k;
            ASSERT_EQ(information[k], sentinel) << "failure update wrote element " << k;
            continue;
          }
          EXPECT_EQ(std::bit_cast<std::uint32_t>(buffer[k]),
                    std::bit_cast<std::uint32_t>(expected[k - guard]))
              << "form " << form << ", element " << k - guard;
          EXPECT_EQ(std::bit_cast<std::uint32_t>(information[k]),
                    std::bit_cast<std::uint32_t>(expectedInformation[k - guard]))
              << "form " << form << ", element " << k - guard;
        }
      }
    }
  }
}

// Column chunks: more columns than the kernels' scale buffer holds at once.
TEST(InformationKernels, OrdersBeyondOneChunkOfColumns) {
  std::mt19937 random(7);
  // One full chunk, then one and six columns left over for a second chunk.
  for (int n : {64, 65, 70}) {
    SCOPED_TRACE(n);
    const auto size = static_cast<std::size_t>(n) * n;
    const std::vector<float> z = randomValues(random, static_cast<std::size_t>(n));
    const std::vector<float> start = randomValues(random, size);
    std::vector<float> expected = start;
    referenceOuterProduct(n, 1.5f, z.data(), expected.data(), n);
    std::vector<float> wide = start;
    addOuterProduct(n, 1.5f, z.data(), wide.data(), n);
    std::vector<float> portable = start;
    information_kernels::addOuterProductPortable(n, 1.5f, z.data(), portable.data(), n);
    // The whole matrix is compared, so elements below the padded columns must still hold their
    // starting values, as the reference never touches them.
    EXPECT_TRUE(sameBits(wide, expected));
    EXPECT_TRUE(sameBits(portable, expected));

    std::vector<float> expectedInformation = start;
    // The starting matrix doubles as the moments s, while the update goes to a copy, so no element
    // is read after being overwritten.
    referenceFailureInformation(
        n, 0.25f, start.data(), n, z.data(), 2.0f, expectedInformation.data(), n);
    std::vector<float> information = start;
    addFailureInformation(n, 0.25f, start.data(), n, z.data(), 2.0f, information.data(), n);
    EXPECT_TRUE(sameBits(information, expectedInformation));
  }
}

}  // namespace
}  // namespace pctdiff
