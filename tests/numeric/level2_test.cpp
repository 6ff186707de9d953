/*
 * Checks STRSV and SGER in two ways: by their numeric results and by the messages they print for
 * invalid arguments. The solve test builds a right side from a known solution, lets STRSV
 * overwrite it and compares, with NaN and -99 marking storage that must not be read or written.
 * The message tests share a fixture that turns off stopping on terminal errors, so a call returns
 * and its printed records can be compared with a table. Since those records accumulate, the
 * console is cleared before each table entry.
 */
#include "numeric/level2.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numeric/column_major.h"
#include "numeric/printed_messages.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::kNaN;

// A 3 by 3 triangle in a leading dimension of 4. The unused triangle and,
// for a unit diagonal, the diagonal itself hold NaN: they must not be read.
std::vector<float> triangle(bool upper, bool unitDiagonal) {
  const float values[3][3] = {{2.5f, -1.25f, 0.75f}, {0.5f, -4.0f, 3.0f}, {1.5f, 2.0f, 1.75f}};
  // NaN spreads through arithmetic, so a single read outside the stored triangle, or of the
  // padding in row 4, would turn up as NaN in the solution and fail the comparison there.
  std::vector<float> storage(4 * 3, kNaN);
  const ColMajor<float> a(storage.data(), 4);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      const bool inTriangle = upper ? i <= j : i >= j;
      if (inTriangle && !(i == j && unitDiagonal)) a(i, j) = values[i - 1][j - 1];
    }
  }
  return storage;
}

TEST(TriangularSolve, EveryTriangleTranspositionAndDiagonalWithStrides) {
  // These values and the matrix entries are short binary fractions, so the right side is formed
  // without rounding. For the upper, untransposed, non-unit case b(1) = 2.5 * 1.25 + -1.25 * -0.5
  // + 0.75 * 2 = 5.25.
  const double solution[3] = {1.25, -0.5, 2.0};
  // The lower-case letters in these lists check that case is ignored. The flags below compare with
  // one upper-case letter each, so 'l' counts as lower, 't' as transposed and 'n' as non-unit.
  for (char uplo : {'U', 'L', 'l'}) {
    for (char trans : {'N', 'T', 'C', 't'}) {
      for (char diag : {'N', 'U', 'n'}) {
        for (int incx : {1, 2, -1}) {
          SCOPED_TRACE(::testing::Message() << uplo << trans << diag << " INCX " << incx);
          const bool upper = uplo == 'U';
          const bool unit = diag == 'U';
          const bool transposed = trans != 'N';
          std::vector<float> storage = triangle(upper, unit);
          const ColMajor<float> a(storage.data(), 4);
          // element (i, k) of op(A), with the structural zeros and ones
          auto op = [&](int i, int k) -> double {
            // Transposing swaps the indices before the triangle test, which therefore works on
            // stored positions. With an upper triangle, op(3, 1) of the transpose reads a(1, 3) =
            // 0.75.
            const int row = transposed ? k : i;
            const int column = transposed ? i : k;
            // This test and the next must come before the read: the positions they answer for hold
            // NaN in storage, which would spoil the right side itself.
            if (row == column && unit) return 1.0;
            if (upper ? row > column : row < column) return 0.0;
            return a(row, column);
          };
          const int span = std::abs(incx);
          std::vector<float> x(3 * span, -99.0f);
          auto slot = [&](int i) -> float& {
            // A negative stride keeps element 1 at the far end: for INCX -1, slot(1) is x[2] and
            // slot(3) is x[0]. For INCX 2 the elements sit at x[0], x[2] and x[4].
            return x[incx > 0 ? (i - 1) * incx : (3 - i) * span];
          };
          for (int i = 1; i <= 3; ++i) {
            double b = 0.0;
            for (int k = 1; k <= 3; ++k) b += op(i, k) * solution[k - 1];
            slot(i) = static_cast<float>(b);
          }
          STRSV(uplo, trans, diag, 3, storage.data(), 4, x.data(), incx);
          for (int i = 1; i <= 3; ++i) {
            // The tolerance is absolute, about 1.9e-6, and leaves room for single-precision
            // rounding in the solve. A NaN result fails as well, because it compares false with
            // any bound.
            EXPECT_NEAR(slot(i), solution[i - 1], 16 * FLT_EPSILON) << "x(" << i << ")";
          }
          if (span == 2) {
            // With stride 2 the odd positions 1, 3 and 5 belong to no element, so they must still
            // hold the fill value.
            for (int i = 1; i < 6; i += 2) EXPECT_EQ(x[i], -99.0f) << "gap " << i;
          }
        }
      }
    }
  }
}

TEST(TriangularSolve, OrderZeroDoesNothing) {
  float x = 3.0f;
  const float a = 0.0f;
  // LDA is 1 although N is 0, because LDA must be positive even for an empty matrix. The zero in A
  // would be a zero pivot if the solve looked at it.
  STRSV('U', 'N', 'N', 0, &a, 1, &x, 1);
  EXPECT_EQ(x, 3.0f);
}

TEST(RankOneUpdate, AddsScaledOuterProductWithStrides) {
  // A is 2 by 3 in a leading dimension of 3; row 3 is padding.
  std::vector<float> a = {1.0f, 2.0f, -7.0f, 3.0f, 4.0f, -7.0f, 5.0f, 6.0f, -7.0f};
  const std::vector<float> x = {0.5f, 0.0f, -2.0f};  // stride 2: 0.5, -2
  const std::vector<float> y = {
      4.0f, 1.0f, -1.0f, 10.0f};  // stride -1 over 3: -1, 1, 4 (y[3] unused)
  // The negative stride reverses y, so column 1 is updated with -1 and column 3 with 4. Element
  // (1, 1) becomes 1 + 1.5 * 0.5 * -1 = 0.25 and element (2, 3) becomes 6 + 1.5 * -2 * 4 = -6.
  SGER(2, 3, 1.5f, x.data(), 2, y.data(), -1, a.data(), 3);
  const std::vector<float> expected = {1.0f + 1.5f * 0.5f * -1.0f,
                                       2.0f + 1.5f * -2.0f * -1.0f,
                                       -7.0f,
                                       3.0f + 1.5f * 0.5f * 1.0f,
                                       4.0f + 1.5f * -2.0f * 1.0f,
                                       -7.0f,
                                       5.0f + 1.5f * 0.5f * 4.0f,
                                       6.0f + 1.5f * -2.0f * 4.0f,
                                       -7.0f};
  // Exact equality is fair here because each product and sum is representable in single precision.
  // It also covers the padding row, which must stay -7.
  EXPECT_EQ(a, expected);
  const std::vector<float> before = a;
  // A zero scale factor and a zero row count are both valid arguments that must leave A as it was.
  SGER(2, 3, 0.0f, x.data(), 2, y.data(), 1, a.data(), 3);
  SGER(0, 3, 1.0f, x.data(), 1, y.data(), 1, a.data(), 3);
  EXPECT_EQ(a, before);
}

class Level2Messages : public testing::ErrorStateTest {
 protected:
  // Without this the first invalid argument would end the call with an exception, and neither the
  // later checks nor the output arguments could be examined.
  void SetUp() override { testing::keepRunningOnTerminalErrors(); }

  void expectMessages(const std::string& routine,
                      const std::vector<std::pair<int, std::string>>& expected) {
    const auto printed = testing::printedMessages(console.records());
    // A wrong count leaves this helper before the loop can index past the shorter list. It does
    // not end the calling test, which goes on with its next case.
    ASSERT_EQ(printed.size(), expected.size());
    for (std::size_t m = 0; m < printed.size(); ++m) {
      EXPECT_EQ(printed[m].word, "TERMINAL");
      EXPECT_EQ(printed[m].routine, routine);
      EXPECT_EQ(printed[m].code, expected[m].first);
      EXPECT_EQ(printed[m].text, ".  " + expected[m].second);
    }
    // Type 5 is the terminal error. The code kept in the error state is that of the last message,
    // so the expected list must not be empty.
    EXPECT_EQ(N1RTY(1), 5);
    EXPECT_EQ(N1RCD(1), expected.back().first);
  }
};

// Checks and codes of STRSV, in order: 1 UPLO, 2 TRANS, 3 DIAG, 4 N, 5 LDA, 6 INCX.
TEST_F(Level2Messages, TriangularSolveChecksEveryArgument) {
  struct Case {
    char uplo, trans, diag;
    int n, lda, incx;
    std::vector<std::pair<int, std::string>> messages;
  };
  // Most rows break one argument. The row with N = 0 and LDA = 0 satisfies LDA >= N but not LDA >
  // 0. The last row shows that checking continues after a failure: 'u' and 't' are accepted, then
  // codes 3 to 6 are reported in order.
  const std::vector<Case> cases = {
      {'X', 'N', 'N', 2, 2, 1, {{1, "UPLO must be set equal to U or L while X is given."}}},
      {'U', 'Q', 'N', 2, 2, 1, {{2, "TRANS must be set equal to N or T or C while Q is given."}}},
      {'U', 'N', 'A', 2, 2, 1, {{3, "DIAG must be set equal to U or N while A is given."}}},
      {'U',
       'N',
       'N',
       -1,
       2,
       1,
       {{4, "N must be greater than or equal to zero while -1 is given."}}},
      {'U',
       'N',
       'N',
       3,
       2,
       1,
       {{5,
         "LDA must be greater than or equal to N and greater than zero while LDA = 2 and N = 3 "
         "are given."}}},
      {'U',
       'N',
       'N',
       0,
       0,
       1,
       {{5,
         "LDA must be greater than or equal to N and greater than zero while LDA = 0 and N = 0 "
         "are given."}}},
      {'U', 'N', 'N', 2, 2, 0, {{6, "INCX must not be equal to zero while 0 is given."}}},
      {'u',
       't',
       'x',
       -2,
       -5,
       0,
       {{3, "DIAG must be set equal to U or N while x is given."},
        {4, "N must be greater than or equal to zero while -2 is given."},
        {5,
         "LDA must be greater than or equal to N and greater than zero while LDA = -5 and N = -2 "
         "are given."},
        {6, "INCX must not be equal to zero while 0 is given."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.uplo << c.trans << c.diag << " N " << c.n << " LDA "
                                      << c.lda << " INCX " << c.incx);
    console.clear();
    const float a[9] = {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    float x[3] = {5.0f, 6.0f, 7.0f};
    STRSV(c.uplo, c.trans, c.diag, c.n, a, c.lda, x, c.incx);
    // A rejected call must return before it touches the right side.
    EXPECT_EQ(x[0], 5.0f);
    EXPECT_EQ(x[1], 6.0f);
    expectMessages("STRSV", c.messages);
  }
}

// Checks and codes of SGER, in order: 1 M, 2 N, 3 INCX, 4 INCY, 5 LDA.
TEST_F(Level2Messages, RankOneUpdateChecksEveryArgument) {
  struct Case {
    int m, n, incx, incy, lda;
    std::vector<std::pair<int, std::string>> messages;
  };
  const std::string ldaText =
      "LDA must be greater than or equal to M and greater than zero while LDA = ";
  // As for STRSV, LDA = 0 is rejected even when M = 0, and the last row breaks all five arguments
  // to fix the order of the reports.
  const std::vector<Case> cases = {
      {-1, 1, 1, 1, 1, {{1, "M must be greater than or equal to zero while -1 is given."}}},
      {1, -4, 1, 1, 1, {{2, "N must be greater than or equal to zero while -4 is given."}}},
      {1, 1, 0, 1, 1, {{3, "INCX must not be equal to zero while 0 is given."}}},
      {1, 1, 1, 0, 1, {{4, "INCY must not be equal to zero while 0 is given."}}},
      {2, 1, 1, 1, 1, {{5, ldaText + "1 and M = 2 are given."}}},
      {0, 1, 1, 1, 0, {{5, ldaText + "0 and M = 0 are given."}}},
      {-3,
       -1,
       0,
       0,
       0,
       {{1, "M must be greater than or equal to zero while -3 is given."},
        {2, "N must be greater than or equal to zero while -1 is given."},
        {3, "INCX must not be equal to zero while 0 is given."},
        {4, "INCY must not be equal to zero while 0 is given."},
        {5, ldaText + "0 and M = -3 are given."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "M " << c.m << " N " << c.n << " INCX " << c.incx
                                      << " INCY " << c.incy << " LDA " << c.lda);
    console.clear();
    const float x[2] = {1.0f, 1.0f};
    float a[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // The same array serves as both vectors, which is possible because SGER only reads them.
    SGER(c.m, c.n, 1.0f, x, c.incx, x, c.incy, a, c.lda);
    EXPECT_EQ(a[0], 1.0f);
    expectMessages("SGER", c.messages);
  }
}

TEST_F(Level2Messages, ValidCallsLeaveNoMessage) {
  const float a[4] = {2.0f, 0.0f, 1.0f, 4.0f};
  float x[2] = {4.0f, 8.0f};
  // The system is 2 x1 + x2 = 4 and 4 x2 = 8, so x becomes (1, 2) and feeds the update below. Only
  // the absence of errors is checked.
  STRSV('U', 'N', 'N', 2, a, 2, x, 1);
  EXPECT_EQ(N1RTY(1), 0);
  float b[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  SGER(2, 2, 1.0f, x, 1, x, 1, b, 2);
  EXPECT_EQ(N1RTY(1), 0);
  EXPECT_EQ(console.text(), "");
}

}  // namespace
}  // namespace pctdiff
