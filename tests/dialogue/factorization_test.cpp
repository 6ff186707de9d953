/*
 * Checks the numerical results and the error reports of a chain of upper-triangular matrix
 * routines. CHFAC factors a symmetric matrix A into R with R'R = A, GIRTS solves with R or inverts
 * it, and RCOVB turns R into S2 times the inverse of R'R; CSFRG and C1TRG mirror or clear a lower
 * triangle. The expected values for the regular case come from one 3 by 3 reference matrix, stored
 * by columns in flat float vectors like the other matrices. Warnings are read back through N1RTY,
 * N1RCD and the captured console, which outlast a call, so tables that look at them reset that
 * state before each case. Terminal errors end a call with RunStopped, which the fixture's helper
 * expects. Outputs often start with impossible or odd values, so that a skipped or unwanted write
 * shows up.
 */
#include "dialogue/factorization.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "dialogue/error_stack.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The warning test for CHFAC spells this value out as "TOL = 1.000000E-05", so changing it means
// changing that text too.
constexpr float kTol = 1.0e-5f;

// Collapses every run of blanks into one, so that message texts compare
// independently of where the printer wrapped them.
using testing::collapseBlanks;
using testing::consoleMessages;

// The printed messages as one line: the " *** " markers removed and the
// wrapped lines joined.
// Column-major n by n matrix from rows written out as in the text.
std::vector<float> fromRows(int n, std::initializer_list<float> rows) {
  // The list must hold n * n values, because the loops below index it by n alone and a shorter one
  // would be read past its end.
  std::vector<float> values(rows);
  std::vector<float> colMajor(n * n);
  for (int i = 0; i < n; ++i) {
    // Row i, column j moves from i * n + j to j * n + i. For n = 2 the rows {0, 1.5, 0, 2} become
    // {0, 0, 1.5, 2}: R(1,2) = 1.5 goes from index 1 to index 2.
    for (int j = 0; j < n; ++j) colMajor[j * n + i] = values[i * n + j];
  }
  return colMajor;
}

// A = R'R with R = [2 1 0.3; 0 2 0.6; 0 0 sqrt(2.75)].
const std::vector<float> kSpd = fromRows(3, {4.0f, 2.0f, 0.6f, 2.0f, 5.0f, 1.5f, 0.6f, 1.5f, 3.2f});
// Zeros below the diagonal are part of the expected result, so comparing all nine values also
// checks that the lower triangle was cleared.
const std::vector<float> kSpdFactor =
    fromRows(3, {2.0f, 1.0f, 0.3f, 0.0f, 2.0f, 0.6f, 0.0f, 0.0f, 1.6583124f});
// Element (1,3) is zero although R(1,3) is not, because R(1,2) * R(2,3) = 1 * 0.6 cancels R(1,3) *
// R(2,2) = 0.3 * 2.
const std::vector<float> kSpdFactorInverse =
    fromRows(3, {0.5f, -0.25f, 0.0f, 0.0f, 0.5f, -0.180906807f, 0.0f, 0.0f, 0.603022689f});
// This is the factor's inverse times its own transpose, so (1,1) = 0.5 * 0.5 + 0.25 * 0.25 =
// 0.3125 and (3,3) = 0.603022689 squared = 0.363636364. Both triangles are filled, as RCOVB is
// expected to do.
const std::vector<float> kSpdInverse = fromRows(3,
                                                {0.3125f,
                                                 -0.125f,
                                                 0.0f,
                                                 -0.125f,
                                                 0.282727273f,
                                                 -0.109090909f,
                                                 0.0f,
                                                 -0.109090909f,
                                                 0.363636364f});

class FactorizationTest : public testing::ErrorStateTest {
 protected:
  // Runs a call that is expected to stop the run with terminal argument
  // errors, and returns the printed messages.
  template <class Call>
  std::string stoppedMessages(Call call) {
    // Without the reset and the clear, messages or error state from an earlier table row could
    // satisfy the checks on this one.
    resetErrorState();
    console.clear();
    // A missing throw is recorded but does not end the test, so the messages are still collected
    // and compared by the caller.
    EXPECT_THROW(call(), RunStopped);
    std::string text = consoleMessages(console);
    // Leaves no terminal error behind for what follows, such as the plain GIRTS call and its N1RTY
    // check after the GIRTS table.
    resetErrorState();
    return text;
  }
};

// ---------------------------------------------------------------- CHFAC

TEST_F(FactorizationTest, ChfacFactorsSpdMatrixSeparatelyAndInPlace) {
  // The fill of -7 proves that CHFAC writes the zeros below the diagonal itself, and a rank of -1
  // cannot be mistaken for a computed one.
  std::vector<float> r(9, -7.0f);
  int rank = -1;
  CHFAC(3, kSpd.data(), 3, kTol, rank, r.data(), 3);
  EXPECT_EQ(rank, 3);
  EXPECT_ARRAYS_NEAR(9, kSpdFactor.data(), r.data(), 2e-6);

  // In place with a larger leading dimension; the lower triangle is cleared.
  std::vector<float> a(4 * 3, 9.0f);
  // Only rows 1 to 3 of each column are filled. Indices 3, 7 and 11 form the unused fourth row and
  // keep their 9.
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) a[j * 4 + i] = kSpd[j * 3 + i];
  }
  CHFAC(3, a.data(), 4, kTol, rank, a.data(), 4);
  EXPECT_EQ(rank, 3);
  // Compared column by column because the strides differ: column 3 starts at index 6 in the
  // expected factor and at index 8 in a.
  for (int j = 0; j < 3; ++j) {
    EXPECT_ARRAYS_NEAR(3, &kSpdFactor[j * 3], &a[j * 4], 2e-6) << "column " << j + 1;
    EXPECT_EQ(a[j * 4 + 3], 9.0f) << "row 4 lies outside the matrix";
  }
  EXPECT_EQ(N1RTY(1), 0);
}

// A zero matrix is a valid input of rank 0, not an error, and its factor must be usable by the two
// later stages of the chain without a warning.
TEST_F(FactorizationTest, ChfacZeroMatrixHasRankZeroAndZeroCovariance) {
  const std::vector<float> zero(9, 0.0f);
  std::vector<float> r(9, 5.0f);
  int rank = -1;
  CHFAC(3, zero.data(), 3, kTol, rank, r.data(), 3);
  EXPECT_EQ(rank, 0);
  EXPECT_ARRAYS_NEAR(9, zero.data(), r.data(), 0.0);
  EXPECT_EQ(N1RTY(1), 0);

  const std::vector<float> b = {0.0f, 0.0f, 0.0f};
  std::vector<float> x(3, 4.0f);
  // Path 2 does not ask for the inverse, so a null pointer is passed for it. The zero right-hand
  // side is consistent with the zero factor, so x must change from 4 to 0 silently.
  GIRTS(3, r.data(), 3, 1, b.data(), 3, 2, rank, x.data(), 3, nullptr, 1);
  EXPECT_EQ(rank, 0);
  EXPECT_ARRAYS_NEAR(3, b.data(), x.data(), 0.0);

  std::vector<float> cov(9, 5.0f);
  RCOVB(3, r.data(), 3, 1.0f, cov.data(), 3);
  EXPECT_ARRAYS_NEAR(9, zero.data(), cov.data(), 0.0);
  EXPECT_EQ(N1RTY(1), 0);
}

TEST_F(FactorizationTest, ChfacIdenticalColumnsGiveZeroPivotAndZeroCovarianceRowAndColumn) {
  // A = M'M with M = [c1 c2 c1]; column 3 repeats column 1.
  const float c1[] = {1.3f, 2.1f, 0.4f, 3.7f};
  const float c2[] = {0.5f, -1.2f, 2.2f, 0.8f};
  const float* cols[] = {c1, c2, c1};
  std::vector<float> a(9);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      // Summing in double and rounding once makes the entries built from the repeated column
      // identical floats: A(1,1), A(1,3) and A(3,3) are all the same sum of squares of c1.
      for (int k = 0; k < 4; ++k) sum += double(cols[i][k]) * cols[j][k];
      a[j * 3 + i] = float(sum);
    }
  }
  std::vector<float> r(9);
  int rank = -1;
  // The tolerance is 100 times the float epsilon, about 1.2e-5, so that rounding left in the
  // remainder of column 3 still counts as zero.
  CHFAC(3, a.data(), 3, 100.0f * 1.1920929e-7f, rank, r.data(), 3);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(r[8], 0.0f);
  EXPECT_EQ(N1RTY(1), 0) << "a dependent column is not a warning";

  // The callers clear the column part of a dependent pivot as well.
  r[6] = r[7] = 0.0f;
  std::vector<float> cov(9, 5.0f);
  RCOVB(3, r.data(), 3, 1.0f, cov.data(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(cov[2 * 3 + k], 0.0f);
    EXPECT_EQ(cov[k * 3 + 2], 0.0f);
  }
  // The estimable part is the inverse of the leading 2 by 2 block.
  const double det = double(a[0]) * a[4] - double(a[3]) * a[3];
  // A 2 by 2 inverse swaps the diagonal, negates the off-diagonal and divides by the determinant;
  // a[3] is A(1,2).
  const float expected[] = {
      float(a[4] / det), float(-a[3] / det), float(-a[3] / det), float(a[0] / det)};
  // In a 3 by 3 matrix stored by columns, indices 0, 1, 3 and 4 are the leading 2 by 2 block.
  const float actual[] = {cov[0], cov[1], cov[3], cov[4]};
  // The tolerance is scaled by the first expected element, about 0.05, so it works out near 5e-6
  // rather than a fixed 1e-4.
  EXPECT_ARRAYS_NEAR(4, expected, actual, 1e-4 * expected[0]);
}

TEST_F(FactorizationTest, ChfacWarnsAboutIndefiniteLeadingSubmatrix) {
  // The order is the size named in the warning, and zeroPivot is the diagonal position, counted
  // from 1, that must come out as zero. They can differ: with A(1,1) = 0 and A(1,2) = 1 the zero
  // pivot is 1, but the conflict only appears in the leading 2 by 2 submatrix, and column 2 still
  // counts towards the rank.
  struct Case {
    const char* what;
    int n;
    std::vector<float> a;
    int expectedOrder;
    int expectedRank;
    int zeroPivot;
  };
  // In the 3 by 3 case R(2,2) = sqrt(5 - 1) = 2 and R(2,3) = 3 / 2 = 1.5, so the third remainder
  // is 1 - 2.25 = -1.25. It is clearly negative, so the pivot is set to zero with a warning and
  // the rank stays at 2.
  const Case cases[] = {
      {"negative diagonal at 2", 2, fromRows(2, {1.0f, 0.0f, 0.0f, -1.0f}), 2, 1, 2},
      {"negative remainder at 3",
       3,
       fromRows(3, {4.0f, 2.0f, 0.0f, 2.0f, 5.0f, 3.0f, 0.0f, 3.0f, 1.0f}),
       3,
       2,
       3},
      {"off-diagonal against a zero pivot", 2, fromRows(2, {0.0f, 1.0f, 1.0f, 1.0f}), 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetErrorState();
    console.clear();
    std::vector<float> r(c.n * c.n);
    int rank = -1;
    CHFAC(c.n, c.a.data(), c.n, kTol, rank, r.data(), c.n);
    EXPECT_EQ(rank, c.expectedRank);
    EXPECT_EQ(r[(c.zeroPivot - 1) * c.n + c.zeroPivot - 1], 0.0f);
    // A warning is recorded as type 3, and N1RCD gives its number, the 1 in the printed "ERROR 1".
    EXPECT_EQ(N1RTY(1), 3);
    EXPECT_EQ(N1RCD(1), 1);
    const std::string n = std::to_string(c.expectedOrder);
    EXPECT_THAT(
        consoleMessages(console),
        HasSubstr(collapseBlanks("WARNING  ERROR 1 from CHFAC.  The leading " + n + " by " + n +
                                 " submatrix of the input matrix is not nonnegative "
                                 "definite within the tolerance defined by TOL = "
                                 "1.000000E-05.")));
  }
}

TEST_F(FactorizationTest, ChfacRemainderAgainstADependentColumnIsJudgedByThatColumnsNorm) {
  // Column 2 is 3 times column 1, so R(2,2) = 0 while R(1,2) = 3 is kept.
  // Column 3 leaves the remainder u = delta against column 2; the bound is
  // TOL * sqrt(A(3,3)) * |R(1,2)| = 0.1 * 2 * 3 = 0.6 (neither 0.2 without
  // the norm nor with the norm of column 3's own R(1,3) = 1).
  struct Case {
    float delta;
    bool warns;
  };
  const Case cases[] = {{0.5f, false}, {0.7f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    resetErrorState();
    console.clear();
    // Here R(1,1) = 1, R(1,2) = 3 and R(1,3) = 1, so column 2 leaves 9 - 9 = 0 and A(2,3) leaves 3
    // + delta - 3 * 1 = delta. Column 3 keeps 4 - 1 = 3 on the diagonal, which gives rank 2
    // whether or not the warning is raised.
    const std::vector<float> a =
        fromRows(3, {1.0f, 3.0f, 1.0f, 3.0f, 9.0f, 3.0f + c.delta, 1.0f, 3.0f + c.delta, 4.0f});
    std::vector<float> r(9);
    int rank = -1;
    CHFAC(3, a.data(), 3, 0.1f, rank, r.data(), 3);
    EXPECT_EQ(rank, 2);
    EXPECT_EQ(r[4], 0.0f);  // R(2,2)
    // The element against the zero pivot is cleared in the warning case too, so row 2 of R is
    // entirely zero, as GIRTS and RCOVB require of a row with a zero pivot.
    EXPECT_EQ(r[7], 0.0f);  // R(2,3)
    EXPECT_EQ(N1RTY(1), c.warns ? 3 : 0);
    if (c.warns) {
      EXPECT_THAT(consoleMessages(console), HasSubstr("The leading 3 by 3 submatrix"));
    } else {
      EXPECT_EQ(console.text(), "");
    }
  }
}

TEST_F(FactorizationTest, ChfacToleranceBoundsDecideZeroPivots) {
  // The remainder of column 2 is 2^-20 relative to the diagonal.
  const float tiny = 9.5367432e-7f;
  struct Case {
    float tol;
    std::vector<float> a;
    int expectedRank;
  };
  // With TOL = 0 even a remainder of 2^-20 is kept and only an exact zero is dropped, while 1e-5
  // drops both. With TOL = 1 the diagonal matrix leaves remainders equal to its own diagonals 4
  // and 9, and these still count as zero; at 0.99 both are kept.
  const Case cases[] = {
      {0.0f, fromRows(2, {1.0f, 1.0f, 1.0f, 1.0f + tiny}), 2},
      {1.0e-5f, fromRows(2, {1.0f, 1.0f, 1.0f, 1.0f + tiny}), 1},
      {0.0f, fromRows(2, {1.0f, 1.0f, 1.0f, 1.0f}), 1},
      {1.0f, fromRows(2, {4.0f, 0.0f, 0.0f, 9.0f}), 0},
      {0.99f, fromRows(2, {4.0f, 0.0f, 0.0f, 9.0f}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tol);
    resetErrorState();
    std::vector<float> r(4);
    int rank = -1;
    CHFAC(2, c.a.data(), 2, c.tol, rank, r.data(), 2);
    EXPECT_EQ(rank, c.expectedRank);
    // Dropping a small or zero remainder only lowers the rank; it is not reported as a warning.
    EXPECT_EQ(N1RTY(1), 0);
  }
}

TEST_F(FactorizationTest, ChfacArgumentChecks) {
  struct Case {
    int n, lda, ldr;
    float tol;
    const char* message;
  };
  // Each row spoils one argument of an otherwise valid call with N = LDA = LDR = 3. TOL is tried
  // on both sides of its closed range from 0 to 1.
  const Case cases[] = {
      {0,
       3,
       3,
       kTol,
       "TERMINAL ERROR 1 from CHFAC.  N = 0.  N must be greater than or equal to 1."},
      {3,
       0,
       3,
       kTol,
       "TERMINAL ERROR 2 from CHFAC.  LDA = 0.  LDA must be greater than or equal to 1."},
      {3,
       2,
       3,
       kTol,
       "TERMINAL ERROR 3 from CHFAC.  N = 3 and LDA = 2.  N must be less than or equal to LDA."},
      {3,
       3,
       0,
       kTol,
       "TERMINAL ERROR 5 from CHFAC.  LDR = 0.  LDR must be greater than or equal to 1."},
      {3,
       3,
       2,
       kTol,
       "TERMINAL ERROR 6 from CHFAC.  N = 3 and LDR = 2.  N must be less than or equal to LDR."},
      {3,
       3,
       3,
       -0.5f,
       "TERMINAL ERROR 7 from CHFAC.  TOL = -5.000000E-01.  TOL must be between 0.0 and 1.0, "
       "inclusive."},
      {3,
       3,
       3,
       1.5f,
       "TERMINAL ERROR 7 from CHFAC.  TOL = 1.500000E+00.  TOL must be between 0.0 and 1.0, "
       "inclusive."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<float> r(9, 7.0f);
    int rank = -1;
    // The lambda captures by reference, so rank and r can be inspected after the call has thrown.
    const std::string text =
        stoppedMessages([&] { CHFAC(c.n, kSpd.data(), c.lda, c.tol, rank, r.data(), c.ldr); });
    EXPECT_THAT(text, HasSubstr(collapseBlanks(c.message)));
    EXPECT_THAT(text, Not(HasSubstr("ERROR 4 ")));
    // The arguments must be checked before anything is written, so both outputs still hold their
    // starting values.
    EXPECT_EQ(rank, -1);
    EXPECT_EQ(r, std::vector<float>(9, 7.0f)) << "outputs untouched";
  }
}

// ---------------------------------------------------------------- GIRTS

TEST_F(FactorizationTest, GirtsSolvesAndInvertsFullRankFactorOnEveryPath) {
  // Two right-hand sides; x solves A x = b through R'y = b and R x = y.
  const std::vector<float> b = {1.0f, -2.0f, 0.5f, 2.0f, 5.0f, 1.5f};
  // Forward substitution in R'y = b: 1 / 2 = 0.5, then (-2 - 0.5) / 2 = -1.25, then (0.5 - 0.15 +
  // 0.75) / 1.6583124 = 0.663325.
  const float y[] = {0.5f, -1.25f, 0.663324958f};
  // Back substitution in R x = y: 0.663325 / 1.6583124 = 0.4, then (-1.25 - 0.24) / 2 = -0.745,
  // then (0.5 + 0.745 - 0.12) / 2 = 0.5625.
  const float x[] = {0.5625f, -0.745f, 0.4f};
  const float e2[] = {0.0f, 1.0f, 0.0f};       // A^-1 times column 2 of A
  const float column2[] = {1.0f, 2.0f, 0.0f};  // R times e2

  // Paths 2 and 4 solve with the transpose of R, and path 4 also returns the inverse of R. Paths 1
  // and 3 below pair up the same way for R itself.
  for (int path : {2, 4}) {
    SCOPED_TRACE(path);
    std::vector<float> sol(6), rinv(9, 3.0f);
    int rank = -1;
    GIRTS(3, kSpdFactor.data(), 3, 2, b.data(), 3, path, rank, sol.data(), 3, rinv.data(), 3);
    EXPECT_EQ(rank, 3);
    EXPECT_ARRAYS_NEAR(3, y, sol.data(), 2e-6);
    EXPECT_ARRAYS_NEAR(3, column2, sol.data() + 3, 2e-6);
    if (path == 4) {
      EXPECT_ARRAYS_NEAR(9, kSpdFactorInverse.data(), rinv.data(), 2e-6);
    }
  }
  for (int path : {1, 3}) {
    SCOPED_TRACE(path);
    // The right-hand sides are the results of the transposed solves above, so the two loops
    // together carry b through to the solution of A x = b.
    std::vector<float> sol = {0.5f, -1.25f, 0.663324958f, 1.0f, 2.0f, 0.0f};
    std::vector<float> rinv(9, 3.0f);
    int rank = -1;
    // In place: X is B.
    GIRTS(3, kSpdFactor.data(), 3, 2, sol.data(), 3, path, rank, sol.data(), 3, rinv.data(), 3);
    EXPECT_ARRAYS_NEAR(3, x, sol.data(), 2e-6);
    EXPECT_ARRAYS_NEAR(3, e2, sol.data() + 3, 2e-6);
    if (path == 3) {
      EXPECT_ARRAYS_NEAR(9, kSpdFactorInverse.data(), rinv.data(), 2e-6);
    }
  }

  // No right-hand sides, inverse in place of R.
  std::vector<float> rinv = kSpdFactor;
  int rank = -1;
  // With NB = 0 the right-hand side and solution may be null with leading dimensions of 0. The
  // factor and its inverse share one array, so the inversion must not rely on R surviving.
  GIRTS(3, rinv.data(), 3, 0, nullptr, 0, 3, rank, nullptr, 0, rinv.data(), 3);
  EXPECT_EQ(rank, 3);
  EXPECT_ARRAYS_NEAR(9, kSpdFactorInverse.data(), rinv.data(), 2e-6);
  EXPECT_EQ(N1RTY(1), 0);
}

TEST_F(FactorizationTest, GirtsZeroPivotGivesZeroComponentAndWarnsOnlyWhenInconsistent) {
  // R = [2 1 0.5; 0 0 0; 0 0 4]: column 2 is dependent.
  const std::vector<float> r = fromRows(3, {2.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f});
  struct Case {
    const char* what;
    int path;
    std::vector<float> b;
    std::vector<float> expected;
    const char* warning;  // nullptr: no warning
  };
  // Path 2 gives x1 = 3 / 2 = 1.5, needs b2 = 1 * 1.5, and ends with x3 = (2.75 - 0.75) / 4 = 0.5.
  // Path 1 gives x3 = 2 / 4 = 0.5, needs b2 = 0 because row 2 is zero, and ends with x1 = (3 -
  // 0.25) / 2 = 1.375. An inconsistent b2 changes only the warning, not the solution.
  const Case cases[] = {
      // R'x = b with b2 = R(1,2) * x1 exactly: consistent.
      {"path 2 consistent", 2, {3.0f, 1.5f, 2.75f}, {1.5f, 0.0f, 0.5f}, nullptr},
      {"path 2 inconsistent",
       2,
       {3.0f, 2.5f, 2.75f},
       {1.5f, 0.0f, 0.5f},
       "WARNING  ERROR 1 from GIRTS.  The linear system of equations is inconsistent within the "
       "computed tolerance.  X(2,1) is set to zero."},
      {"path 1 consistent", 1, {3.0f, 0.0f, 2.0f}, {1.375f, 0.0f, 0.5f}, nullptr},
      {"path 1 inconsistent",
       1,
       {3.0f, -1.5f, 2.0f},
       {1.375f, 0.0f, 0.5f},
       "WARNING  ERROR 1 from GIRTS.  The linear system of equations is inconsistent within the "
       "computed tolerance.  Elements of row 2 are zero, but B(2,1) = -1.500000E+00.  X(2,1) is "
       "set to zero."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A consistent case follows an inconsistent one, so a leftover warning or message would make
    // its checks fail.
    resetErrorState();
    console.clear();
    std::vector<float> x(3);
    int rank = -1;
    GIRTS(3, r.data(), 3, 1, c.b.data(), 3, c.path, rank, x.data(), 3, nullptr, 1);
    EXPECT_EQ(rank, 2);
    EXPECT_ARRAYS_NEAR(3, c.expected.data(), x.data(), 1e-6);
    if (c.warning == nullptr) {
      EXPECT_EQ(N1RTY(1), 0);
      EXPECT_EQ(console.text(), "");
    } else {
      EXPECT_EQ(N1RTY(1), 3);
      EXPECT_EQ(N1RCD(1), 1);
      EXPECT_THAT(consoleMessages(console), HasSubstr(collapseBlanks(c.warning)));
    }
  }

  // The inverse has zero row and column 2 and inverts the rest.
  std::vector<float> rinv(9, 3.0f);
  int rank = -1;
  resetErrorState();
  GIRTS(3, r.data(), 3, 0, nullptr, 1, 3, rank, nullptr, 1, rinv.data(), 3);
  // Rows and columns 1 and 3 form [2 0.5; 0 4], whose inverse has -0.5 / (2 * 4) = -0.0625 off the
  // diagonal.
  const std::vector<float> expected =
      fromRows(3, {0.5f, 0.0f, -0.0625f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f});
  EXPECT_ARRAYS_NEAR(9, expected.data(), rinv.data(), 1e-7);

  // A zero pivot below two rows: its whole column is cleared, R(2,3) = 1
  // included, and the rest is the inverse of rows and columns 1, 2 and 4.
  const std::vector<float> r4 = fromRows(4, {2, 1, 0.5f, 1, 0, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 4});
  std::vector<float> rinv4(16, 3.0f);
  resetErrorState();
  GIRTS(4, r4.data(), 4, 0, nullptr, 1, 3, rank, nullptr, 1, rinv4.data(), 4);
  EXPECT_EQ(rank, 3);
  // The corner element combines the kept rows and columns 1, 2 and 4: (1 * 2 - 1 * 3) / (2 * 3 *
  // 4) = -1/24.
  const std::vector<float> expected4 = fromRows(4,
                                                {0.5f,
                                                 -1.0f / 6,
                                                 0,
                                                 -1.0f / 24,  //
                                                 0,
                                                 1.0f / 3,
                                                 0,
                                                 -1.0f / 6,  //
                                                 0,
                                                 0,
                                                 0,
                                                 0,  //
                                                 0,
                                                 0,
                                                 0,
                                                 0.25f});
  EXPECT_ARRAYS_NEAR(16, expected4.data(), rinv4.data(), 1e-7);
}

TEST_F(FactorizationTest, GirtsArgumentAndStructureChecks) {
  // The pivot R(1,1) is zero while R(1,2) = 1.5 is not, which breaks the rule that a zero pivot
  // needs a zero row.
  const std::vector<float> bad = fromRows(2, {0.0f, 1.5f, 0.0f, 2.0f});
  struct Case {
    int n, ldr, nb, ldb, ipath, ldx, ldrinv;
    const std::vector<float>* r;
    const char* message;
  };
  // The last two rows pass the same bad matrix but expect different numbers: 12 on path 1 with a
  // right-hand side, and 15 on path 4 with NB = 0, where only the inverse is wanted.
  const Case cases[] = {
      {0,
       2,
       1,
       2,
       1,
       2,
       2,
       &kSpdFactor,
       "TERMINAL ERROR 1 from GIRTS.  N = 0.  N must be greater than or equal to 1."},
      {2,
       1,
       1,
       2,
       1,
       2,
       2,
       &kSpdFactor,
       "TERMINAL ERROR 3 from GIRTS.  N = 2 and LDR = 1.  N must be less than or equal to LDR."},
      {2,
       2,
       -1,
       2,
       1,
       2,
       2,
       &kSpdFactor,
       "TERMINAL ERROR 4 from GIRTS.  NB = -1.  NB must be greater than or equal to 0."},
      {2,
       2,
       1,
       2,
       5,
       2,
       2,
       &kSpdFactor,
       "TERMINAL ERROR 5 from GIRTS.  IPATH = 5.  IPATH must be greater than or equal to 1 and "
       "less than or equal to 4."},
      {2,
       2,
       1,
       1,
       1,
       2,
       2,
       &kSpdFactor,
       "TERMINAL ERROR 8 from GIRTS.  N = 2 and LDB = 1.  N must be less than or equal to LDB."},
      {2,
       2,
       1,
       2,
       1,
       0,
       2,
       &kSpdFactor,
       "TERMINAL ERROR 10 from GIRTS.  LDX = 0.  LDX must be greater than or equal to 1."},
      {2,
       2,
       0,
       0,
       3,
       0,
       1,
       &kSpdFactor,
       "TERMINAL ERROR 14 from GIRTS.  N = 2 and LDRINV = 1.  N must be less than or equal to "
       "LDRINV."},
      {2,
       2,
       1,
       2,
       1,
       2,
       2,
       &bad,
       "TERMINAL ERROR 12 from GIRTS.  R(1,1) = 0.000000E+00.  Remaining elements for the row "
       "must also be zero, but R(1,2) = 1.500000E+00 is not."},
      {2,
       2,
       0,
       2,
       4,
       2,
       2,
       &bad,
       "TERMINAL ERROR 15 from GIRTS.  R(1,1) = 0.000000E+00.  Remaining elements for the row "
       "must also be zero, but R(1,2) = 1.500000E+00 is not."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::vector<float> b = {1.0f, 1.0f};
    std::vector<float> x(2, 7.0f), rinv(4, 7.0f);
    int rank = -1;
    const std::string text = stoppedMessages([&] {
      GIRTS(c.n,
            c.r->data(),
            c.ldr,
            c.nb,
            b.data(),
            c.ldb,
            c.ipath,
            rank,
            x.data(),
            c.ldx,
            rinv.data(),
            c.ldrinv);
    });
    EXPECT_THAT(text, HasSubstr(collapseBlanks(c.message)));
    // This holds for the zero-row check as well, so R must be examined before the rank or any
    // result is stored.
    EXPECT_EQ(rank, -1);
    EXPECT_EQ(x, std::vector<float>(2, 7.0f));
    EXPECT_EQ(rinv, std::vector<float>(4, 7.0f));
  }

  // Without right-hand sides their leading dimensions are not checked.
  std::vector<float> rinv(4);
  int rank = -1;
  // LDR = 3 with N = 2 uses the leading 2 by 2 block of the reference factor.
  GIRTS(2, kSpdFactor.data(), 3, 0, nullptr, 0, 3, rank, nullptr, 0, rinv.data(), 2);
  EXPECT_EQ(N1RTY(1), 0);
}

// ---------------------------------------------------------------- RCOVB

TEST_F(FactorizationTest, RcovbFormsScaledInverseOnTheEstimablePart) {
  std::vector<float> cov(9);
  RCOVB(3, kSpdFactor.data(), 3, 1.0f, cov.data(), 3);
  EXPECT_ARRAYS_NEAR(9, kSpdInverse.data(), cov.data(), 2e-6);

  // In place, with S2 = 2.
  std::vector<float> inPlace = kSpdFactor;
  // The factor is overwritten by its covariance, so the routine must not read an element of R
  // after replacing it. S2 is a plain multiplier, hence the doubled inverse below.
  RCOVB(3, inPlace.data(), 3, 2.0f, inPlace.data(), 3);
  std::vector<float> twice(9);
  for (int k = 0; k < 9; ++k) twice[k] = 2.0f * kSpdInverse[k];
  EXPECT_ARRAYS_NEAR(9, twice.data(), inPlace.data(), 4e-6);

  // With R = [2 0; 0 0] the only estimable element is 1 / (2 * 2) = 0.25. The row and column of
  // the zero pivot must be exactly zero, replacing the fill of 5.
  const std::vector<float> diag = {2.0f, 0.0f, 0.0f, 0.0f};
  const std::vector<float> expected = {0.25f, 0.0f, 0.0f, 0.0f};
  std::vector<float> small(4, 5.0f);
  RCOVB(2, diag.data(), 2, 1.0f, small.data(), 2);
  EXPECT_ARRAYS_NEAR(4, expected.data(), small.data(), 0.0);
  EXPECT_EQ(N1RTY(1), 0);
}

TEST_F(FactorizationTest, RcovbTreatsNegativePivotLikeItsPositiveCounterpart) {
  // Flipping the sign of a row of R leaves R'R, and so the covariance, unchanged.
  std::vector<float> flipped = kSpdFactor;
  // Starts at column 2 because R(2,1) is zero anyway; it turns R(2,2) = 2 and R(2,3) = 0.6 at
  // indices 4 and 7 into -2 and -0.6.
  for (int j = 1; j < 3; ++j) flipped[j * 3 + 1] = -flipped[j * 3 + 1];
  std::vector<float> cov(9);
  RCOVB(3, flipped.data(), 3, 1.0f, cov.data(), 3);
  EXPECT_ARRAYS_NEAR(9, kSpdInverse.data(), cov.data(), 2e-6);
}

TEST_F(FactorizationTest, RcovbArgumentAndStructureChecks) {
  const std::vector<float> bad = fromRows(2, {0.0f, 1.5f, 0.0f, 2.0f});
  struct Case {
    int ncoef, ldr;
    float s2;
    int ldcovb;
    const std::vector<float>* r;
    const char* message;
  };
  // S2 = -1 is rejected as an argument, while the final row has valid arguments and fails only on
  // the contents of R.
  const Case cases[] = {
      {0,
       2,
       1.0f,
       2,
       &kSpdFactor,
       "TERMINAL ERROR 1 from RCOVB.  NCOEF = 0.  NCOEF must be greater than or equal to 1."},
      {2,
       1,
       1.0f,
       2,
       &kSpdFactor,
       "TERMINAL ERROR 3 from RCOVB.  NCOEF = 2 and LDR = 1.  NCOEF must be less than or equal "
       "to LDR."},
      {2,
       2,
       1.0f,
       1,
       &kSpdFactor,
       "TERMINAL ERROR 6 from RCOVB.  NCOEF = 2 and LDCOVB = 1.  NCOEF must be less than or "
       "equal to LDCOVB."},
      {2,
       2,
       -1.0f,
       2,
       &kSpdFactor,
       "TERMINAL ERROR 7 from RCOVB.  S2 = -1.000000E+00.  S2 must be greater than or equal to "
       "zero."},
      {2,
       2,
       1.0f,
       2,
       &bad,
       "TERMINAL ERROR 8 from RCOVB.  R(1,1) = 0.000000E+00.  Remaining elements for the row "
       "must also be zero, but R(1,2) = 1.500000E+00 is not."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<float> cov(4, 7.0f);
    const std::string text =
        stoppedMessages([&] { RCOVB(c.ncoef, c.r->data(), c.ldr, c.s2, cov.data(), c.ldcovb); });
    EXPECT_THAT(text, HasSubstr(collapseBlanks(c.message)));
    // Nothing may be written to the covariance before both the arguments and the rows of R have
    // been checked.
    EXPECT_EQ(cov, std::vector<float>(4, 7.0f));
  }
}

// ---------------------------------------------------------- CSFRG, C1TRG

TEST_F(FactorizationTest, CsfrgMirrorsAndC1trgClearsWithinTheOrder) {
  // 3 by 3 inside a leading dimension of 4; row 4 must stay untouched.
  std::vector<float> a(12);
  // The columns become 1-4, 5-8 and 9-12, so the upper elements are A(1,2) = 5, A(1,3) = 9 and
  // A(2,3) = 10. CSFRG copies them to indices 1, 2 and 6, and C1TRG then clears exactly those
  // three.
  for (int k = 0; k < 12; ++k) a[k] = float(k + 1);
  CSFRG(3, a.data(), 4);
  const std::vector<float> mirrored = {1, 5, 9, 4, 5, 6, 10, 8, 9, 10, 11, 12};
  EXPECT_ARRAYS_NEAR(12, mirrored.data(), a.data(), 0.0);
  C1TRG(3, a.data(), 4);
  const std::vector<float> cleared = {1, 0, 0, 4, 5, 6, 0, 8, 9, 10, 11, 12};
  EXPECT_ARRAYS_NEAR(12, cleared.data(), a.data(), 0.0);
  EXPECT_EQ(N1RTY(1), 0);
}

TEST_F(FactorizationTest, CsfrgAndC1trgArgumentChecks) {
  struct Case {
    int n, lda;
    std::vector<std::string> messages;
  };
  // In the last row N = 0 and LDA = -1 break both rules at once, and both messages must appear, so
  // the routine may not stop after its first failed check.
  const Case cases[] = {
      {0, 3, {"TERMINAL ERROR 1 from %.  N = 0.  The order of A, N, must be greater than 0."}},
      {3,
       2,
       {"TERMINAL ERROR 2 from %.  N = 3 and LDA = 2.  The order of A, N, must be less than or "
        "equal to the leading dimension of A, LDA."}},
      {0,
       -1,
       {"TERMINAL ERROR 1 from %.  N = 0.",
        "TERMINAL ERROR 2 from %.  N = 0 and LDA = -1.  The order of A, N, must be less"}},
  };
  for (const char* name : {"CSFRG", "C1TRG"}) {
    for (const Case& c : cases) {
      std::vector<float> a(9, 7.0f);
      const std::string text = stoppedMessages([&] {
        // The conversion to std::string makes this a comparison of text; two plain character
        // pointers would be compared by address.
        if (std::string(name) == "CSFRG") {
          CSFRG(c.n, a.data(), c.lda);
        } else {
          C1TRG(c.n, a.data(), c.lda);
        }
      });
      // Taken by value because the placeholder is replaced in the copy, leaving the table intact
      // for the second routine.
      for (std::string message : c.messages) {
        // Each message needs a '%' for the routine name. Without one, find returns npos and
        // replace throws out_of_range.
        message.replace(message.find('%'), 1, name);
        EXPECT_THAT(text, HasSubstr(collapseBlanks(message)));
      }
      EXPECT_EQ(a, std::vector<float>(9, 7.0f));
    }
  }
}

}  // namespace
}  // namespace pctdiff
