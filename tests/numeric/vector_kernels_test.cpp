/*
 * Runs the strided float and integer array kernels on small literal vectors and compares the
 * results with hand-worked values. Each test builds its own vectors, so the tests share no state
 * and can run in any order. Where a kernel writes, the whole storage is compared, gaps between
 * strided elements included, so a write outside the addressed elements shows up.
 */
#include "numeric/vector_kernels.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "numeric/reference_arrays.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::ICOPY;
using testing::kInf;
using testing::kNaN;

TEST(VectorKernels, NonPositiveLengthTouchesNothingAndReducesToZero) {
  for (int n : {0, -1, -7}) {
    SCOPED_TRACE(n);
    std::vector<float> x = {1.5f, -2.25f, 3.125f};
    std::vector<float> y = {7.0f, 8.0f, 9.0f};
    const std::vector<float> xBefore = x;
    const std::vector<float> yBefore = y;
    std::vector<int> ix = {4, 5, 6};
    std::vector<int> iy = {1, 2, 3};
    SCOPY(n, x.data(), 1, y.data(), 1);
    ICOPY(n, ix.data(), 1, iy.data(), 1);
    SSET(n, 0.5f, x.data(), 1);
    ISET(n, 9, ix.data(), 1);
    SSCAL(n, 3.0f, x.data(), 1);
    SAXPY(n, 2.0f, x.data(), 1, y.data(), 1);
    EXPECT_EQ(x, xBefore);
    EXPECT_EQ(y, yBefore);
    EXPECT_EQ(ix, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(iy, (std::vector<int>{1, 2, 3}));
    // The inputs are non-zero (one element alone would give 1.5 * 7 = 10.5), so a zero here can
    // come only from the length.
    EXPECT_EQ(SDOT(n, x.data(), 1, y.data(), 1), 0.0f);
    EXPECT_EQ(SDOTAB(n, x.data(), 1, y.data(), 1), 0.0f);
    EXPECT_EQ(SNRM2(n, x.data(), 1), 0.0f);
    EXPECT_EQ(SXYZ(n, x.data(), 1, y.data(), 1, x.data(), 1), 0.0f);
    // Positions count from 1, which leaves 0 free to mean that there is no such element.
    EXPECT_EQ(IIMAX(n, ix.data(), 1), 0);
    EXPECT_EQ(ISANAN(n, x.data(), 1), 0);
  }
}

// A negative stride walks the storage from its far end: element 1 of a
// vector of 3 with stride -2 is at offset 4.
TEST(VectorKernels, CopyFollowsPositiveAndNegativeStrides) {
  struct Case {
    int incx;
    int incy;
    // All five elements of y, with 0 where the copy must not write.
    std::vector<float> expected;
  };
  const std::vector<float> x = {1.0f, -1.0f, 2.0f, -2.0f, 3.0f};
  const std::vector<Case> cases = {
      {2, 1, {1.0f, 2.0f, 3.0f, 0.0f, 0.0f}},
      {2, -1, {3.0f, 2.0f, 1.0f, 0.0f, 0.0f}},
      {-2, 1, {3.0f, 2.0f, 1.0f, 0.0f, 0.0f}},
      {-2, -2, {1.0f, 0.0f, 2.0f, 0.0f, 3.0f}},
      {1, 2, {1.0f, 0.0f, -1.0f, 0.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "incx " << c.incx << " incy " << c.incy);
    std::vector<float> y(5, 0.0f);
    // Two negative strides cancel: with -2 and -2, x[4], x[2], x[0] go to y[4], y[2], y[0], so the
    // values keep their places.
    SCOPY(3, x.data(), c.incx, y.data(), c.incy);
    EXPECT_EQ(y, c.expected);
  }
  std::vector<int> ix = {10, 20, 30, 40};
  std::vector<int> iy(4, 0);
  // Reads ix[0] and ix[3], and writes them to iy[1] and then iy[0].
  ICOPY(2, ix.data(), 3, iy.data(), -1);
  EXPECT_EQ(iy, (std::vector<int>{40, 10, 0, 0}));
}

TEST(VectorKernels, FillAndScaleReachOnlyStridedElements) {
  std::vector<float> x = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
  SSET(3, -0.75f, x.data(), 2);
  EXPECT_EQ(x, (std::vector<float>{-0.75f, 2.5f, -0.75f, 4.5f, -0.75f}));
  // The pointer marks the lowest address even for a negative stride: this scales x[3] and x[1],
  // not anything before x[1].
  SSCAL(2, 4.0f, x.data() + 1, -2);
  EXPECT_EQ(x, (std::vector<float>{-0.75f, 10.0f, -0.75f, 18.0f, -0.75f}));
  std::vector<int> ix(5, 1);
  ISET(2, -3, ix.data(), 3);
  EXPECT_EQ(ix, (std::vector<int>{-3, 1, 1, -3, 1}));
}

TEST(VectorKernels, AxpyAddsScaledVector) {
  const std::vector<float> x = {0.5f, -1.25f, 2.0f};
  std::vector<float> y = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  // Gives y[4] = 1 - 1 = 0, y[2] = 1 + 2.5 = 3.5 and y[0] = 1 - 4 = -3.
  SAXPY(3, -2.0f, x.data(), 1, y.data(), -2);
  // y(1) is y[4], y(2) is y[2], y(3) is y[0].
  EXPECT_EQ(y, (std::vector<float>{-3.0f, 1.0f, 3.5f, 1.0f, 0.0f, 1.0f}));
}

TEST(VectorKernels, DotProductsAccumulateInDoublePrecision) {
  // In single precision 2^24 + 1 rounds back to 2^24 and the sum is 0.
  const std::vector<float> x = {16777216.0f, 1.0f, 1.0f, -16777216.0f};
  const std::vector<float> ones(4, 1.0f);
  EXPECT_EQ(SDOT(4, x.data(), 1, ones.data(), 1), 2.0f);
  EXPECT_EQ(SXYZ(4, x.data(), 1, ones.data(), 1, ones.data(), 1), 2.0f);

  const std::vector<float> a = {1.5f, -2.0f, 3.0f};
  const std::vector<float> b = {-4.0f, 0.0f, 5.0f, 0.0f, 6.25f};
  EXPECT_FLOAT_EQ(SDOT(3, a.data(), 1, b.data(), 2), 1.5f * -4.0f - 2.0f * 5.0f + 3.0f * 6.25f);
  // Stride -1 reverses a, so a[2] meets b[0].
  EXPECT_FLOAT_EQ(SDOT(3, a.data(), -1, b.data(), 2), 3.0f * -4.0f - 2.0f * 5.0f + 1.5f * 6.25f);
  // The absolute values of the products are summed: 34.75, where the signed sum is 2.75.
  EXPECT_FLOAT_EQ(SDOTAB(3, a.data(), 1, b.data(), 2), 6.0f + 10.0f + 18.75f);
  const std::vector<float> c = {2.0f, 0.5f, -1.0f};
  EXPECT_FLOAT_EQ(SXYZ(3, a.data(), 1, b.data(), 2, c.data(), -1),
                  1.5f * -4.0f * -1.0f - 2.0f * 5.0f * 0.5f + 3.0f * 6.25f * 2.0f);
}

TEST(VectorKernels, NormScalesAgainstOverflowAndUnderflow) {
  struct Case {
    std::vector<float> x;
    float expected;
  };
  // In single precision the square of 3e30 overflows and that of 3e-30 vanishes, though both norms
  // are representable. Four times 1e38 gives 2e38, still below the largest float.
  const std::vector<Case> cases = {
      {{3.0f, -4.0f}, 5.0f},
      {{3e30f, 4e30f}, 5e30f},
      {{-3e-30f, 4e-30f}, 5e-30f},
      {{1e38f, 1e38f, 1e38f, 1e38f}, 2e38f},
      {{0.0f, 0.0f}, 0.0f},
      {{1.0f, 1e-20f, -2.0f, 2.0f}, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const int n = static_cast<int>(c.x.size());
    // The tolerance is relative, so for the zero vector it is 0 and the norm must be exactly 0.
    EXPECT_NEAR(SNRM2(n, c.x.data(), 1), c.expected, 2 * FLT_EPSILON * c.expected);
  }
  // Dividing by the largest magnitude would turn infinity into NaN here; the norm must stay
  // infinite.
  const std::vector<float> withInfinities = {1.0f, kInf, 2.0f, -kInf};
  EXPECT_EQ(SNRM2(4, withInfinities.data(), 1), kInf);
  // A NaN prevails even after an infinity.
  const std::vector<float> withNaN = {1.0f, kInf, kNaN};
  EXPECT_TRUE(std::isnan(SNRM2(3, withNaN.data(), 1)));
  const std::vector<float> strided = {3.0f, 100.0f, 4.0f};
  EXPECT_FLOAT_EQ(SNRM2(2, strided.data(), 2), 5.0f);
}

TEST(VectorKernels, IndexOfFirstLargestInteger) {
  const std::vector<int> x = {3, 7, -2, 7, 5};
  EXPECT_EQ(IIMAX(5, x.data(), 1), 2);
  // The result counts strided elements, not storage offsets: the 5 is x[4] but element 3.
  EXPECT_EQ(IIMAX(3, x.data(), 2), 3);   // 3, -2, 5
  EXPECT_EQ(IIMAX(3, x.data(), -2), 1);  // 5, -2, 3
  EXPECT_EQ(IIMAX(1, x.data(), 1), 1);
  // A running maximum that started from 0 would find nothing among these.
  const std::vector<int> negatives = {-9, -4, -4};
  EXPECT_EQ(IIMAX(3, negatives.data(), 1), 2);
}

TEST(VectorKernels, IndexOfFirstNaN) {
  const std::vector<float> x = {1.0f, kInf, kNaN, -kInf, kNaN};
  EXPECT_EQ(ISANAN(5, x.data(), 1), 3);
  // The length ends before the first NaN, and an infinity does not count as one.
  EXPECT_EQ(ISANAN(2, x.data(), 1), 0);
  EXPECT_EQ(ISANAN(3, x.data(), 2), 2);   // 1, NaN, NaN
  EXPECT_EQ(ISANAN(2, x.data(), -3), 0);  // -inf, 1
}

}  // namespace
}  // namespace pctdiff
