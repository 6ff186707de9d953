/*
 * Checks the strided vector kernels against small hand-worked results: copy, fill, scale and
 * scaled add on one side, and dot products, norm and index searches on the other. Kernels that
 * write are judged on the whole storage array, so a write to a skipped element fails as surely as
 * a wrong value. Kernels that reduce are judged on the returned number. The early tests each take
 * up one property, such as stride direction, double accumulation or scaling, and the later tables
 * run the kernels at lengths 1 and 2 over shared constant vectors. Those constants are copied
 * before a kernel writes, so cases do not affect one another.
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

// The vectors hold nonzero data, so a loop that runs even once for a length of 0 or below would
// change an array or give a nonzero sum.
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
    std::vector<float> expected;
  };
  const std::vector<float> x = {1.0f, -1.0f, 2.0f, -2.0f, 3.0f};
  // With incx 2 and incy -1 the reads go to offsets 0, 2, 4 (values 1, 2, 3) and the writes to
  // offsets 2, 1, 0, which leaves 3, 2, 1 at the front. With both strides at -2 the two reversals
  // cancel and the order is kept.
  const std::vector<Case> cases = {
      {2, 1, {1.0f, 2.0f, 3.0f, 0.0f, 0.0f}},
      {2, -1, {3.0f, 2.0f, 1.0f, 0.0f, 0.0f}},
      {-2, 1, {3.0f, 2.0f, 1.0f, 0.0f, 0.0f}},
      {-2, -2, {1.0f, 0.0f, 2.0f, 0.0f, 3.0f}},
      {1, 2, {1.0f, 0.0f, -1.0f, 0.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "incx " << c.incx << " incy " << c.incy);
    // The zeros mark the elements no write may reach; x itself holds no zero, so a stray copy
    // cannot hide among them.
    std::vector<float> y(5, 0.0f);
    SCOPY(3, x.data(), c.incx, y.data(), c.incy);
    EXPECT_EQ(y, c.expected);
  }
  std::vector<int> ix = {10, 20, 30, 40};
  std::vector<int> iy(4, 0);
  // Reads 10 and 40 at offsets 0 and 3, then writes them to offsets 1 and 0.
  ICOPY(2, ix.data(), 3, iy.data(), -1);
  EXPECT_EQ(iy, (std::vector<int>{40, 10, 0, 0}));
}

TEST(VectorKernels, FillAndScaleReachOnlyStridedElements) {
  std::vector<float> x = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
  SSET(3, -0.75f, x.data(), 2);
  EXPECT_EQ(x, (std::vector<float>{-0.75f, 2.5f, -0.75f, 4.5f, -0.75f}));
  // The pointer names the lowest address in use, not element 1, even for a negative stride. Here
  // the elements lie at x[3] and x[1], so 4.5 becomes 18 and 2.5 becomes 10, while the -0.75
  // values between them stay.
  SSCAL(2, 4.0f, x.data() + 1, -2);
  EXPECT_EQ(x, (std::vector<float>{-0.75f, 10.0f, -0.75f, 18.0f, -0.75f}));
  std::vector<int> ix(5, 1);
  ISET(2, -3, ix.data(), 3);
  EXPECT_EQ(ix, (std::vector<int>{-3, 1, 1, -3, 1}));
}

TEST(VectorKernels, AxpyAddsScaledVector) {
  const std::vector<float> x = {0.5f, -1.25f, 2.0f};
  std::vector<float> y = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  // The results are y[4] = 1 - 2 * 0.5 = 0, y[2] = 1 + 2 * 1.25 = 3.5 and y[0] = 1 - 2 * 2 = -3;
  // the odd offsets keep their 1.
  SAXPY(3, -2.0f, x.data(), 1, y.data(), -2);
  // y(1) is y[4], y(2) is y[2], y(3) is y[0].
  EXPECT_EQ(y, (std::vector<float>{-3.0f, 1.0f, 3.5f, 1.0f, 0.0f, 1.0f}));
}

TEST(VectorKernels, DotProductsAccumulateInDoublePrecision) {
  // In single precision 2^24 + 1 rounds back to 2^24 and the sum is 0.
  const std::vector<float> x = {16777216.0f, 1.0f, 1.0f, -16777216.0f};
  // Multiplying by ones leaves the terms of x as they are, so the result depends on the precision
  // of the running sum alone.
  const std::vector<float> ones(4, 1.0f);
  EXPECT_EQ(SDOT(4, x.data(), 1, ones.data(), 1), 2.0f);
  EXPECT_EQ(SXYZ(4, x.data(), 1, ones.data(), 1, ones.data(), 1), 2.0f);

  const std::vector<float> a = {1.5f, -2.0f, 3.0f};
  // The zeros sit at the offsets that stride 2 skips; the elements used are -4, 5 and 6.25.
  const std::vector<float> b = {-4.0f, 0.0f, 5.0f, 0.0f, 6.25f};
  EXPECT_FLOAT_EQ(SDOT(3, a.data(), 1, b.data(), 2), 1.5f * -4.0f - 2.0f * 5.0f + 3.0f * 6.25f);
  EXPECT_FLOAT_EQ(SDOT(3, a.data(), -1, b.data(), 2), 3.0f * -4.0f - 2.0f * 5.0f + 1.5f * 6.25f);
  // The absolute value is taken of each product before adding: |-6| + |-10| + 18.75 = 34.75, where
  // the plain dot product gives 2.75.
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
  // The square of 3e30 is 9e60, far above the largest float of about 3.4e38, and the square of
  // 3e-30 falls below the smallest one, so a plain float sum of squares would give infinity or 0.
  // Four elements of 1e38 have the norm 2e38, which still fits.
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
    // The tolerance is relative to the expected norm, so the all-zero vector has a tolerance of 0
    // and must give exactly 0.
    EXPECT_NEAR(SNRM2(n, c.x.data(), 1), c.expected, 2 * FLT_EPSILON * c.expected);
  }
  const std::vector<float> withInfinities = {1.0f, kInf, 2.0f, -kInf};
  EXPECT_EQ(SNRM2(4, withInfinities.data(), 1), kInf);
  // A NaN must win over an infinity seen earlier, so a kernel may not return as soon as it meets
  // the infinity.
  const std::vector<float> withNaN = {1.0f, kInf, kNaN};
  EXPECT_TRUE(std::isnan(SNRM2(3, withNaN.data(), 1)));
  const std::vector<float> strided = {3.0f, 100.0f, 4.0f};
  EXPECT_FLOAT_EQ(SNRM2(2, strided.data(), 2), 5.0f);
}

// The returned position counts elements in the order the stride visits them, not storage offsets.
// With stride -2 the 5 at offset 4 is visited first, so the answer is 1.
TEST(VectorKernels, IndexOfFirstLargestInteger) {
  const std::vector<int> x = {3, 7, -2, 7, 5};
  EXPECT_EQ(IIMAX(5, x.data(), 1), 2);
  EXPECT_EQ(IIMAX(3, x.data(), 2), 3);   // 3, -2, 5
  EXPECT_EQ(IIMAX(3, x.data(), -2), 1);  // 5, -2, 3
  EXPECT_EQ(IIMAX(1, x.data(), 1), 1);
  // With every value below zero, a running maximum that started at 0 would never be replaced; the
  // answer is the first -4.
  const std::vector<int> negatives = {-9, -4, -4};
  EXPECT_EQ(IIMAX(3, negatives.data(), 1), 2);
}

TEST(VectorKernels, IndexOfFirstNaN) {
  const std::vector<float> x = {1.0f, kInf, kNaN, -kInf, kNaN};
  // Infinities are not NaN, so the search passes offset 1 and stops at offset 2, which is position
  // 3.
  EXPECT_EQ(ISANAN(5, x.data(), 1), 3);
  EXPECT_EQ(ISANAN(2, x.data(), 1), 0);
  EXPECT_EQ(ISANAN(3, x.data(), 2), 2);   // 1, NaN, NaN
  EXPECT_EQ(ISANAN(2, x.data(), -3), 0);  // -inf, 1
}

// Every kernel at its smallest lengths, 1 and 2, with positive, negative
// and zero strides: the lengths at which a wrong bound on N or a wrong
// first index shows. Storage x = (2, -3, 5), y = (7, 11, 13),
// z = (0.5, 4, -2); with N = 2 and stride -1, element 1 is at offset 1.
struct SmallCase {
  int n;
  int incx;
  int incy;
};

// The mixed signs in x make the dot product differ from the sum of absolute products, and the
// distinct values show which elements were paired.
const std::vector<float> kX = {2.0f, -3.0f, 5.0f};
const std::vector<float> kY = {7.0f, 11.0f, 13.0f};
const std::vector<float> kZ = {0.5f, 4.0f, -2.0f};

TEST(VectorKernels, CopyFillScaleAndAxpyAtTheSmallestLengths) {
  struct Case {
    SmallCase c;
    std::vector<float> copy;   // y after SCOPY(N, x, INCX, y, INCY)
    std::vector<float> set;    // x after SSET(N, 9, x, INCX)
    std::vector<float> scale;  // x after SSCAL(N, 2, x, INCX)
    std::vector<float> axpy;   // y after SAXPY(N, 2, x, INCX, y, INCY)
  };
  // In the last row stride 0 visits x[0] twice: scaling gives 2 * 2 * 2 = 8, the copy writes 2
  // into both y elements, and the scaled add gives 7 + 4 = 11 and 11 + 4 = 15. In the second row a
  // negative stride with N = 1 must still start at offset 0.
  const std::vector<Case> cases = {
      {{1, 1, 1}, {2, 11, 13}, {9, -3, 5}, {4, -3, 5}, {11, 11, 13}},
      {{1, -1, -1}, {2, 11, 13}, {9, -3, 5}, {4, -3, 5}, {11, 11, 13}},
      {{2, 1, 1}, {2, -3, 13}, {9, 9, 5}, {4, -6, 5}, {11, 5, 13}},
      {{2, 1, -1}, {-3, 2, 13}, {9, 9, 5}, {4, -6, 5}, {1, 15, 13}},
      {{2, -1, 1}, {-3, 2, 13}, {9, 9, 5}, {4, -6, 5}, {1, 15, 13}},
      {{2, 2, 1}, {2, 5, 13}, {9, -3, 9}, {4, -3, 10}, {11, 21, 13}},
      {{2, -2, 1}, {5, 2, 13}, {9, -3, 9}, {4, -3, 10}, {17, 15, 13}},
      {{2, 0, 1}, {2, 2, 13}, {9, -3, 5}, {8, -3, 5}, {11, 15, 13}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "N " << t.c.n << " incx " << t.c.incx << " incy " << t.c.incy);
    std::vector<float> y = kY;
    SCOPY(t.c.n, kX.data(), t.c.incx, y.data(), t.c.incy);
    EXPECT_EQ(y, t.copy);
    std::vector<float> x = kX;
    SSET(t.c.n, 9.0f, x.data(), t.c.incx);
    EXPECT_EQ(x, t.set);
    std::vector<int> ix = {2, -3, 5};
    ISET(t.c.n, 9, ix.data(), t.c.incx);
    // The integer fill uses the same storage values as kX, so after conversion to float it can
    // share the expected column of SSET.
    EXPECT_EQ(std::vector<float>(ix.begin(), ix.end()), t.set);
    x = kX;
    SSCAL(t.c.n, 2.0f, x.data(), t.c.incx);
    EXPECT_EQ(x, t.scale);
    y = kY;
    SAXPY(t.c.n, 2.0f, kX.data(), t.c.incx, y.data(), t.c.incy);
    EXPECT_EQ(y, t.axpy);
    // A zero multiple adds nothing, whatever the length: not even the NaN
    // of 0 times infinity, nor a sign to a negative zero.
    y = kY;
    SAXPY(t.c.n, 0.0f, kX.data(), t.c.incx, y.data(), t.c.incy);
    EXPECT_EQ(y, kY);
    const std::vector<float> specials = {kInf, kNaN, -kInf};
    std::vector<float> zeros = {-0.0f, -0.0f, -0.0f};
    SAXPY(t.c.n, 0.0f, specials.data(), t.c.incx, zeros.data(), t.c.incy);
    // Adding +0 to -0 gives +0, so the sign bit shows whether an addition took place. The
    // comparison with 0 alone could not tell, as -0 and +0 compare equal.
    for (const float zero : zeros) EXPECT_TRUE(zero == 0.0f && std::signbit(zero));
  }
}

TEST(VectorKernels, ReductionsAtTheSmallestLengths) {
  struct Case {
    SmallCase c;
    float dot;    // SDOT(N, x, INCX, y, INCY)
    float dotab;  // SDOTAB
    float xyz;    // SXYZ(N, x, INCX, y, INCY, z, INCX)
    float norm;   // SNRM2(N, y, INCY)
  };
  // For N 2, incx 1, incy -1 the pairs are 2 * 11 and -3 * 7: the dot product is 22 - 21 = 1, the
  // absolute sum 43, and with z it is 0.5 * 22 - 4 * 21 = -73. The norm is sqrt(49 + 121) in
  // either direction.
  const std::vector<Case> cases = {
      {{1, 1, 1}, 14, 14, 7, 7},
      {{1, -1, 1}, 14, 14, 7, 7},
      {{2, 1, 1}, -19, 47, -125, 13.0384048f},
      {{2, -1, 1}, 1, 43, -73, 13.0384048f},
      {{2, 1, -1}, 1, 43, -73, 13.0384048f},
      {{2, 2, 2}, 79, 79, -123, 14.7648231f},
      {{2, 0, 1}, 36, 36, 18, 13.0384048f},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "N " << t.c.n << " incx " << t.c.incx << " incy " << t.c.incy);
    // These results are small whole numbers that float holds exactly, so exact equality is fair;
    // the norm takes a square root and gets a tolerance.
    EXPECT_EQ(SDOT(t.c.n, kX.data(), t.c.incx, kY.data(), t.c.incy), t.dot);
    EXPECT_EQ(SDOTAB(t.c.n, kX.data(), t.c.incx, kY.data(), t.c.incy), t.dotab);
    EXPECT_EQ(SXYZ(t.c.n, kX.data(), t.c.incx, kY.data(), t.c.incy, kZ.data(), t.c.incx), t.xyz);
    EXPECT_FLOAT_EQ(SNRM2(t.c.n, kY.data(), t.c.incy), t.norm);
  }
  // One element: its magnitude, whatever its sign or size.
  for (const float value : {-3.0f, 1e-30f, -2e38f}) {
    // Squaring 1e-30 or 2e38 in float would underflow or overflow, so exact equality also rules
    // out that route for a single element.
    EXPECT_EQ(SNRM2(1, &value, 1), std::fabs(value)) << value;
  }
}

TEST(VectorKernels, IndexSearchesAtTheSmallestLengths) {
  struct Case {
    std::vector<int> values;
    int n;
    int inc;
    int largest;  // IIMAX
  };
  // Stride 2 over 3, 9, 7 skips the 9 and finds 7 as element 2. Stride 0 over 3, 9 sees 3 twice,
  // so the first of equals gives 1.
  const std::vector<Case> cases = {
      {{-4}, 1, 1, 1},
      {{3, 7}, 2, 1, 2},
      {{7, 3}, 2, 1, 1},
      {{5, 5}, 2, 1, 1},  // the first of equals
      {{3, 7}, 2, -1, 1},
      {{7, 3}, 2, -1, 2},
      {{3, 9, 7}, 2, 2, 2},
      {{3, 9}, 2, 0, 1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "first " << t.values[0] << " N " << t.n << " inc " << t.inc);
    EXPECT_EQ(IIMAX(t.n, t.values.data(), t.inc), t.largest);
  }
  struct NaNCase {
    std::vector<float> values;
    int n;
    int inc;
    int first;  // ISANAN
  };
  // With stride -1 the NaN at offset 1 is visited first and has position 1. With stride 0 only the
  // 1 at offset 0 is read, twice, so the NaN beside it is not found and the result is 0.
  const std::vector<NaNCase> nanCases = {
      {{kNaN}, 1, 1, 1},
      {{1.0f}, 1, 1, 0},
      {{1.0f, kNaN}, 2, 1, 2},
      {{kNaN, kNaN}, 2, 1, 1},
      {{1.0f, kNaN}, 2, -1, 1},
      {{kNaN, 1.0f}, 2, -1, 2},
      {{1.0f, kNaN}, 2, 0, 0},
  };
  for (const NaNCase& t : nanCases) {
    SCOPED_TRACE(::testing::Message() << "N " << t.n << " inc " << t.inc);
    EXPECT_EQ(ISANAN(t.n, t.values.data(), t.inc), t.first);
  }
}

}  // namespace
}  // namespace pctdiff
