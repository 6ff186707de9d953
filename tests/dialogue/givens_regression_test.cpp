/*
 * Checks R2IVN, a least-squares regression that rotates rows into a triangular factor, against
 * reference coefficients, residual sums of squares, ranks and messages. Most tests drive it
 * through FitRegression, whose methods have to be called in order: initialise, then add for each
 * row, then finish. Between these calls the state lives in the object's arrays, and some tests
 * read or change it there before finishing. The last tests call R2IVN directly, first with all
 * steps in one call, then with bad data and bad arguments that must stop the run.
 */
#include "dialogue/givens_regression.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dialogue/error_stack.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using ::testing::HasSubstr;

using testing::collapseBlanks;
using testing::consoleMessages;

// The printed messages as one line, " *** " markers removed, wrapped lines joined.
// The regression exactly as the fit's strata correction drives it: the
// factor in a COV-like array, the scales in WKREF, the column ranges in
// WKINFO, and one WKROW array that is both the row and the work vector.
struct FitRegression {
  // Outputs start at -9, a value none of the fits produces, so one that is never written shows up
  // as a wrong number. COEF has two columns because the estimates go to the second and the first
  // must stay as it is. WKINFO needs p minima and p maxima; for p = 1, p * p would leave room for
  // only one of them, hence the maximum with 2 * p.
  explicit FitRegression(int ncoef, int ldcov = 0)
      : p(ncoef),
        ldr(ldcov > 0 ? ldcov : ncoef),
        coef(2 * ncoef, -9.0f),
        cov(ldr * ncoef, -9.0f),
        wkref(ncoef, -9.0f),
        wkinfo(std::max(ncoef * ncoef, 2 * ncoef), -9.0f),
        wkrow(ncoef + 1, -9.0f),
        inddep{ncoef + 1} {}

  // IIND = -p without an index list takes the first p columns as regressors, and INDDEP names
  // column p + 1 as the response. There is no intercept, frequency or weight. The tolerance 1.0e-4
  // decides when a column counts as collinear.
  void call(int ido, int nrow) {
    R2IVN(ido,
          nrow,
          p + 1,
          wkrow.data(),
          1,
          0,
          -p,
          nullptr,
          1,
          inddep,
          0,
          0,
          0,
          1.0e-4f,
          coefficients(),
          p,
          cov.data(),
          ldr,
          wkref.data(),
          rank,
          dfe,
          &scpe,
          1,
          nrmiss,
          wkinfo.data(),
          wkinfo.data() + p,
          wkrow.data());
  }
  void initialise() { call(1, 0); }
  // The row holds the p regressors and then the response, p + 1 values in all; a longer one would
  // run past the end of wkrow. It is copied in before each call, as wkrow is also handed over as
  // work space and its old contents cannot be relied on.
  void add(const std::vector<float>& row) {
    std::copy(row.begin(), row.end(), wkrow.begin());
    call(2, 1);
  }
  void finish() { call(3, 0); }

  float* coefficients() { return coef.data() + p; }  // column 2 of COEF
  // Element (i, j) counted from 1, stored by columns with stride ldr. With ldr = 5, f(2, 3) is
  // cov[2 * 5 + 1], that is cov[11]. Using p as the stride would be wrong whenever ldcov is
  // larger.
  float& f(int i, int j) { return cov[(j - 1) * ldr + (i - 1)]; }

  // Members are initialised in the order of declaration, and the size of cov is computed from ldr.
  // So p and ldr have to stay ahead of the vectors.
  int p;
  int ldr;
  std::vector<float> coef, cov, wkref, wkinfo, wkrow;
  int inddep[1];
  float scpe = -9.0f;
  float dfe = -9.0f;
  int rank = -9;
  int nrmiss = -9;
};

// Seven rows of three regressors and a response; reference least squares
// computed in exact rational arithmetic.
const float kX1[] = {1.3f, 2.1f, 0.4f, 3.7f, 2.9f, 1.8f, 0.9f};
const float kX2[] = {0.5f, -1.2f, 2.2f, 0.8f, -0.3f, 1.6f, -2.0f};
const float kX3[] = {2.0f, 1.1f, -0.7f, 0.3f, 1.9f, -1.4f, 0.6f};
const float kY[] = {3.1f, 1.7f, 2.4f, 5.9f, 3.3f, 2.2f, 0.8f};

class GivensRegressionTest : public testing::ErrorStateTest {};

TEST_F(GivensRegressionTest, FitFlowReproducesLeastSquares) {
  FitRegression reg(3);
  reg.initialise();
  EXPECT_EQ(reg.dfe, 0.0f);
  EXPECT_EQ(reg.nrmiss, 0);
  // Before the first row there is no range, which is marked by NaN. With three regressors, element
  // 0 is the first minimum and element 5 the last maximum.
  EXPECT_TRUE(std::isnan(reg.wkinfo[0]) && std::isnan(reg.wkinfo[5]));
  for (int n = 0; n < 7; ++n) reg.add({kX1[n], kX2[n], kX3[n], kY[n]});
  reg.finish();

  const float expected[] = {1.2150709f, 0.72540042f, 0.39678301f};
  EXPECT_ARRAYS_NEAR(3, expected, reg.coefficients(), 2e-5);
  EXPECT_NEAR(reg.scpe, 2.9321107f, 2e-5);
  EXPECT_EQ(reg.rank, 3);
  // Seven rows less rank 3.
  EXPECT_EQ(reg.dfe, 4.0f);
  // Three minima, then three maxima, one per regressor: x1 runs from 0.4 to 3.7, x2 from -2.0 to
  // 2.2, x3 from -1.4 to 2.0. They are copies of input values, so the tolerance is zero.
  const float ranges[] = {0.4f, -2.0f, -1.4f, 3.7f, 2.2f, 2.0f};
  EXPECT_ARRAYS_NEAR(6, ranges, reg.wkinfo.data(), 0.0);
  EXPECT_EQ(reg.coef[0], -9.0f) << "column 1 of COEF is not touched";

  // The true factor has a nonnegative diagonal and R'R = X'X; D is reset to 1.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_GE(reg.f(i, i), 0.0f);
    EXPECT_EQ(reg.wkref[i - 1], 1.0f);
  }
  const float* cols[] = {kX1, kX2, kX3};
  for (int i = 1; i <= 3; ++i) {
    // Both products are symmetric, so j can start at i. The factor is upper triangular, so column
    // i ends at row i and the sum over l can stop there.
    for (int j = i; j <= 3; ++j) {
      double crossProduct = 0.0, factorProduct = 0.0;
      for (int n = 0; n < 7; ++n) crossProduct += double(cols[i - 1][n]) * cols[j - 1][n];
      for (int l = 1; l <= i; ++l) factorProduct += double(reg.f(l, i)) * reg.f(l, j);
      // The bound is relative, with a small absolute part for cross products close to zero.
      EXPECT_NEAR(factorProduct, crossProduct, 1e-4 * std::fabs(crossProduct) + 1e-5)
          << i << "," << j;
    }
  }
  EXPECT_EQ(console.text(), "");
}

TEST_F(GivensRegressionTest, CollinearAndDegenerateColumns) {
  struct Case {
    const char* what;
    // Builds row n (independent values then the response).
    std::vector<float> (*row)(int n);
    std::vector<float> expected;
    int expectedRank;
    float expectedScpe;
  };
  const Case cases[] = {
      {"response is an exact combination",
       [](int n) {
         // The response is 2 * x1 - 0.5 * x2, so nothing is left over and x3 gets zero. The zero
         // comes from the fit and not from a dropped column: the rank is still 3.
         return std::vector<float>{kX1[n], kX2[n], kX3[n], 2.0f * kX1[n] - 0.5f * kX2[n]};
       },
       {2.0f, -0.5f, 0.0f},
       3,
       0.0f},
      {"third column repeats the second",
       [](int n) {
         // Of two equal columns the later one is dropped: its coefficient is zero, the rank is 2
         // and DFE is 7 - 2 = 5.
         return std::vector<float>{kX1[n], kX2[n], kX2[n], kY[n]};
       },
       {1.3407661f, 0.54393125f, 0.0f},
       2,
       3.9095583f},
      {"second column repeats the first within the tolerance",
       [](int n) {
         // The second column differs from the first by at most 2e-5 per row. The difference has
         // length of about 3.5e-5 against 5.7 for x1, a ratio near 6e-6 and so well under the
         // tolerance of 1.0e-4.
         const float noise[] = {1.0f, -1.0f, 2.0f, 0.0f, -2.0f, 1.0f, -1.0f};
         return std::vector<float>{kX1[n], kX1[n] + 1.0e-5f * noise[n], kX3[n], kY[n]};
       },
       {1.4069391f, 0.0f, -0.10344072f},
       2,
       7.8579433f},
      {"second column is zero",
       [](int n) {
         // This is again the fit of y on x1 and x2, now with a zero column between them. The two
         // estimates and the residual sum are those of the repeated-column case, with x2's
         // estimate in third place.
         return std::vector<float>{kX1[n], 0.0f, kX2[n], kY[n]};
       },
       {1.3407661f, 0.0f, 0.54393125f},
       2,
       3.9095583f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetErrorState();
    FitRegression reg(3);
    reg.initialise();
    for (int n = 0; n < 7; ++n) reg.add(c.row(n));
    reg.finish();
    EXPECT_ARRAYS_NEAR(3, c.expected.data(), reg.coefficients(), 3e-5);
    EXPECT_EQ(reg.rank, c.expectedRank);
    EXPECT_NEAR(reg.scpe, c.expectedScpe, 3e-5);
    EXPECT_EQ(reg.dfe, float(7 - c.expectedRank));
    // A lower rank alone is no error: no severity may be recorded, and the caller learns of it
    // through RANK and DFE.
    EXPECT_EQ(N1RTY(1), 0);
  }
}

// A collinear column with two columns after it: its row is rotated into
// both later rows, whose parts to the right of their diagonals move with
// them. The estimates of the other columns are the least-squares solution
// without it, solved here in double precision from the normal equations.
TEST_F(GivensRegressionTest, CollinearColumnBeforeTwoOthersLeavesTheirLeastSquares) {
  const float x4[] = {0.7f, -0.2f, 1.5f, 2.6f, -1.1f, 0.4f, 1.9f};
  const float noise[] = {1.0f, -1.0f, 2.0f, 0.0f, -2.0f, 1.0f, -1.0f};
  FitRegression reg(4);
  reg.initialise();
  for (int n = 0; n < 7; ++n) reg.add({kX1[n], kX1[n] + 1.0e-5f * noise[n], kX3[n], x4[n], kY[n]});
  reg.finish();

  // Normal equations of y on (x1, x3, x4), solved by elimination.
  const float* columns[] = {kX1, kX3, x4};
  // Rows are the equations for x1, x3 and x4; the fourth column is the right-hand side. Sums are
  // in double so that rounding in the reference stays far below the 3e-5 allowed for the float
  // results.
  double a[3][4] = {};
  for (int i = 0; i < 3; ++i) {
    for (int n = 0; n < 7; ++n) {
      for (int j = 0; j < 3; ++j) a[i][j] += double(columns[i][n]) * columns[j][n];
      a[i][3] += double(columns[i][n]) * kY[n];
    }
  }
  // No row exchange is needed: for independent columns a cross-product matrix is positive
  // definite, so the pivots stay positive.
  for (int k = 0; k < 3; ++k) {
    for (int i = k + 1; i < 3; ++i) {
      const double factor = a[i][k] / a[k][k];
      for (int j = k; j < 4; ++j) a[i][j] -= factor * a[k][j];
    }
  }
  double solution[3];
  for (int k = 2; k >= 0; --k) {
    double sum = a[k][3];
    for (int j = k + 1; j < 3; ++j) sum -= a[k][j] * solution[j];
    solution[k] = sum / a[k][k];
  }
  double sse = 0.0;
  for (int n = 0; n < 7; ++n) {
    const double fitted = solution[0] * kX1[n] + solution[1] * kX3[n] + solution[2] * x4[n];
    sse += (kY[n] - fitted) * (kY[n] - fitted);
  }

  const float* b = reg.coefficients();
  EXPECT_NEAR(b[0], solution[0], 3e-5);
  // The dropped column's estimate is exactly zero, not merely small. It keeps its place in the
  // result, so solution[1] and solution[2] are compared with b[2] and b[3].
  EXPECT_EQ(b[1], 0.0f);
  EXPECT_NEAR(b[2], solution[1], 3e-5);
  EXPECT_NEAR(b[3], solution[2], 3e-5);
  EXPECT_NEAR(reg.scpe, sse, 3e-5 * sse + 1e-6);
  EXPECT_EQ(reg.rank, 3);
  EXPECT_EQ(reg.dfe, 4.0f);
}

TEST_F(GivensRegressionTest, ZeroColumnHasEqualZeroRange) {
  FitRegression reg(2);
  reg.initialise();
  for (int n = 0; n < 4; ++n) reg.add({0.0f, kX1[n], kY[n]});
  // The ranges are kept up to date by each added row and can be read before finish. With p = 2 the
  // maxima start at element 2. Equal ends mark a column that never varied.
  EXPECT_EQ(reg.wkinfo[0], 0.0f);  // XMIN(1)
  EXPECT_EQ(reg.wkinfo[2], 0.0f);  // XMAX(1)
  reg.finish();
  EXPECT_EQ(reg.coefficients()[0], 0.0f);
  EXPECT_EQ(reg.rank, 1);
}

TEST_F(GivensRegressionTest, OneRowFillsTheFirstPivotAndFinishWarnsAtOnce) {
  FitRegression reg(3);
  reg.initialise();
  reg.add({2.5f, -1.0f, 4.0f, 3.0f});
  // The whole row lands in row 1 of F, with the row's weight as its scale.
  EXPECT_EQ(reg.f(1, 1), 2.5f);
  EXPECT_EQ(reg.f(1, 2), -1.0f);
  EXPECT_EQ(reg.f(1, 3), 4.0f);
  EXPECT_EQ(reg.wkref[0], 1.0f);
  EXPECT_EQ(reg.f(2, 2), 0.0f);
  EXPECT_EQ(reg.f(3, 3), 0.0f);

  // Finish inside a user-called routine: the type-6 message must be on the
  // console before that routine returns.
  E1PSH("PHGLM");
  reg.finish();
  EXPECT_THAT(consoleMessages(console),
              HasSubstr(collapseBlanks("WARNING  ERROR 4 from R2IVN.  DFE = 0.000000E+00.  "
                                       "Statistical inference is not possible.  More "
                                       "observations are needed.")));
  EXPECT_EQ(N1RTY(1), 6);
  E1POP("PHGLM");
  // One row determines one coefficient: 3.0 / 2.5 = 1.2 for the first column, zero for the others.
  // DFE is 1 - 1 = 0, which is what sets off the warning.
  const float expected[] = {1.2f, 0.0f, 0.0f};
  EXPECT_ARRAYS_NEAR(3, expected, reg.coefficients(), 1e-6);
  EXPECT_EQ(reg.rank, 1);
  EXPECT_EQ(reg.dfe, 0.0f);
}

TEST_F(GivensRegressionTest, FewerRowsThanColumnsGivesNegativeDfeWarning) {
  FitRegression reg(4);
  reg.initialise();
  for (int n = 0; n < 2; ++n) reg.add({kX1[n], kX2[n], kX3[n], kX1[n] * kX2[n], kY[n]});
  reg.finish();
  // Two rows can support at most rank 2. DFE is the number of rows less the rank, 2 - 2 = 0, and
  // not 2 - 4 = -2, so the warning reports zero. The four estimates must still be finite although
  // two columns have no pivot.
  EXPECT_EQ(reg.rank, 2);
  EXPECT_EQ(reg.dfe, 0.0f);
  EXPECT_THAT(consoleMessages(console),
              HasSubstr("WARNING ERROR 4 from R2IVN. DFE = 0.000000E+00."));
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(reg.coefficients()[k]));
}

TEST_F(GivensRegressionTest, CallerEditsOfTheScaledFactorDropColumns) {
  // The strata correction clears F(1..j, j) and F(j, j+1..P) for a regressor
  // without variation left and then finishes.
  struct Case {
    int cleared;
    bool warns;  // column 1 escapes the collinearity test
  };
  for (const Case c : {Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(c.cleared);
    resetErrorState();
    console.clear();
    // A leading dimension of 5 for three columns makes the stride differ from p, as in a caller
    // whose array is larger than the fit.
    FitRegression reg(3, 5);
    reg.initialise();
    for (int n = 0; n < 7; ++n) reg.add({kX1[n], kX2[n], kX3[n], kY[n]});
    // For j = 2 this clears F(1,2), F(2,2) and F(2,3); for j = 1 it clears F(1,1), F(1,2) and
    // F(1,3), the whole first row. The edit has to fall between the last add and finish, while the
    // factor is still in its working form.
    const int j = c.cleared;
    for (int i = 1; i <= j; ++i) reg.f(i, j) = 0.0f;
    for (int l = j + 1; l <= 3; ++l) reg.f(j, l) = 0.0f;
    E1PSH("PHGLM");
    reg.finish();
    E1POP("PHGLM");
    EXPECT_EQ(reg.coefficients()[j - 1], 0.0f);
    EXPECT_EQ(reg.rank, 2);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(reg.coefficients()[k]));
    const std::string text = consoleMessages(console);
    // With row 1 empty, the first equation has no unknown left, and finish reports the system as
    // inconsistent. It does so under the caller's name PHGLM, and it is only a warning: rank 2 and
    // finite estimates are still delivered.
    if (c.warns) {
      EXPECT_THAT(text,
                  HasSubstr(collapseBlanks(
                      "WARNING  ERROR 1 from PHGLM.  The linear system of equations is "
                      "inconsistent within the computed tolerance.  Elements of row 1 are zero")));
    } else {
      EXPECT_EQ(text, "");
    }
  }
}

TEST_F(GivensRegressionTest, AllModesInOneCallWithInterceptFrequenciesAndMissingRows) {
  // Columns: frequency, x1, x2, y. The third row carries frequency 2, which
  // counts as two copies of it; the row with a NaN is skipped.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<float>> rows = {{1, kX1[0], kX2[0], kY[0]},
                                                {1, kX1[1], kX2[1], kY[1]},
                                                {2, kX1[2], kX2[2], kY[2]},
                                                {1, kX1[4], kX2[4], kY[4]},
                                                {1, 9.0f, nan, 1.0f},
                                                {1, kX1[5], kX2[5], kY[5]},
                                                {1, kX1[6], kX2[6], kY[6]}};
  const int nrow = int(rows.size());
  // One more than the number of rows, so that code mixing up the row count and the stride reads
  // wrong elements. Columns follow one another in x, hence x[j * ldx + i].
  const int ldx = nrow + 1;
  std::vector<float> x(ldx * 4, 0.0f);
  for (int i = 0; i < nrow; ++i) {
    for (int j = 0; j < 4; ++j) x[j * ldx + i] = rows[i][j];
  }
  // Column numbers count from 1: x1 and x2 are columns 2 and 3, behind the frequency. The response
  // has no list; IDEP = -1 takes the last column.
  const int indind[] = {2, 3};
  std::vector<float> b(3), r(9), d(3), xmin(3), xmax(3), wk(4);
  float scpe = 0.0f, dfe = 0.0f;
  int rank = 0, nrmiss = 0;
  // IDO = 0 starts, adds all rows and finishes in one call. With the intercept there are three
  // coefficients, so B, R, D and the ranges are sized for 3, intercept first.
  R2IVN(0,
        nrow,
        4,
        x.data(),
        ldx,
        1,
        2,
        indind,
        -1,
        nullptr,
        1,
        0,
        0,
        1.0e-4f,
        b.data(),
        3,
        r.data(),
        3,
        d.data(),
        rank,
        dfe,
        &scpe,
        1,
        nrmiss,
        xmin.data(),
        xmax.data(),
        wk.data());

  // Intercept model on the seven rows with the third one doubled; reference
  // from exact rational arithmetic.
  const float expected[] = {1.2459312f, 0.61016483f, 0.39962208f};
  EXPECT_ARRAYS_NEAR(3, expected, b.data(), 3e-5);
  EXPECT_NEAR(scpe, 1.680233f, 3e-5);
  EXPECT_EQ(rank, 3);
  EXPECT_EQ(nrmiss, 1);
  // Observations are counted by frequency: the six complete rows add up to 7, and 7 - 3 = 4.
  // Counting rows would give 3.
  EXPECT_EQ(dfe, 4.0f);
  const float low[] = {1.0f, 0.4f, -2.0f};
  // The intercept's range is 1 to 1. The skipped row has x1 = 9.0 and must leave no trace, so the
  // maximum stays at 2.9.
  const float high[] = {1.0f, 2.9f, 2.2f};
  EXPECT_ARRAYS_NEAR(3, low, xmin.data(), 0.0);
  EXPECT_ARRAYS_NEAR(3, high, xmax.data(), 0.0);
  EXPECT_EQ(console.text(), "");
}

TEST_F(GivensRegressionTest, NegativeFrequencyOrWeightIsFatal) {
  struct Case {
    int ifrq, iwt;
    const char* message;
  };
  const Case cases[] = {
      {1,
       0,
       "FATAL ERROR 1 from R2IVN.  The frequency for row 2 of X is -1.000000E+00.  Frequencies "
       "must be nonnegative."},
      {0,
       1,
       "FATAL ERROR 2 from R2IVN.  The weight for row 2 of X was -1.000000E+00.  Weights must be "
       "nonnegative."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    resetErrorState();
    console.clear();
    // Two rows of (count, x, y); the second has -1 in column 1.
    const std::vector<float> x = {1.0f, -1.0f, 2.0f, 3.0f, 1.0f, 2.0f};
    const int indind[] = {2};
    const int inddep[] = {3};
    std::vector<float> b(1), r(1), d(1), xmin(1), xmax(1), wk(2);
    float scpe = 0.0f, dfe = 0.0f;
    int rank = 0, nrmiss = 0;
    // A fatal error leaves R2IVN itself as RunStopped; no error level has to be closed by the
    // test, unlike the warnings above, which let the call return.
    EXPECT_THROW(R2IVN(0,
                       2,
                       3,
                       x.data(),
                       2,
                       0,
                       1,
                       indind,
                       1,
                       inddep,
                       c.ifrq,
                       c.iwt,
                       0,
                       1.0e-4f,
                       b.data(),
                       1,
                       r.data(),
                       1,
                       d.data(),
                       rank,
                       dfe,
                       &scpe,
                       1,
                       nrmiss,
                       xmin.data(),
                       xmax.data(),
                       wk.data()),
                 RunStopped);
    EXPECT_THAT(consoleMessages(console), HasSubstr(collapseBlanks(c.message)));
  }
}

TEST_F(GivensRegressionTest, ArgumentChecks) {
  // The defaults form a consistent call: one row of four columns, the first three as regressors
  // and the fourth as response, with LDB and LDR just large enough. Each case changes what its
  // check needs, and sometimes a second value to keep other limits satisfied. INTCEP = 2, for
  // instance, goes with IIND = -1, so that the sum stays at 3.
  struct Args {
    int ido = 2, nrow = 1, ncol = 4, ldx = 1, intcep = 0, iind = -3;
    std::vector<int> indind = {1, 2, 3};
    int idep = 1;
    std::vector<int> inddep = {4};
    int ifrq = 0, iwt = 0, isub = 0;
    float tol = 1.0e-4f;
    int ldb = 3, ldr = 3, ldscpe = 1;
  };
  struct Case {
    void (*change)(Args&);
    const char* message;
  };
  const Case cases[] = {
      {[](Args& a) { a.ncol = 0, a.inddep = {0}; },
       "TERMINAL ERROR 1 from R2IVN.  NCOL = 0.  NCOL must be greater than or equal to 1."},
      {[](Args& a) { a.ldx = 0; },
       "TERMINAL ERROR 3 from R2IVN.  LDX = 0.  LDX must be greater than or equal to 1."},
      {[](Args& a) { a.nrow = 2; },
       "TERMINAL ERROR 4 from R2IVN.  IABS(NROW) = 2 and LDX = 1.  IABS(NROW) must be less "
       "than or equal to LDX."},
      {[](Args& a) { a.intcep = 2, a.iind = -1; },
       "TERMINAL ERROR 5 from R2IVN.  INTCEP = 2.  INTCEP must be greater than or equal to 0 "
       "and less than or equal to 1."},
      {[](Args& a) { a.ifrq = 5; },
       "TERMINAL ERROR 6 from R2IVN.  IFRQ = 5.  IFRQ must be greater than or equal to 0 and "
       "less than or equal to 4."},
      {[](Args& a) { a.isub = 1; },
       "TERMINAL ERROR 7 from R2IVN.  INTCEP = 0 and ISUB = 1.  When INTCEP = 0, ISUB must "
       "equal 0."},
      {[](Args& a) { a.tol = 1.5f; },
       "TERMINAL ERROR 8 from R2IVN.  TOL = 1.500000E+00.  TOL must be between 0.0 and 1.0, "
       "inclusive."},
      {[](Args& a) { a.iind = 0; },
       "TERMINAL ERROR 9 from R2IVN.  INTCEP+IABS(IIND) = 0.  INTCEP+IABS(IIND) must be "
       "greater than or equal to 1."},
      {[](Args& a) { a.ldr = 2; },
       "TERMINAL ERROR 11 from R2IVN.  INTCEP+IABS(IIND) = 3 and LDR = 2.  INTCEP+IABS(IIND) "
       "must be less than or equal to LDR."},
      {[](Args& a) { a.ldscpe = 0; },
       "TERMINAL ERROR 13 from R2IVN.  LDSCPE = 0.  LDSCPE must be greater than or equal to 1."},
      {[](Args& a) {
         // Both columns are valid and only their number is too large: two responses against LDSCPE
         // = 1.
         a.idep = 2, a.inddep = {4, 3};
       },
       "TERMINAL ERROR 14 from R2IVN.  IABS(IDEP) = 2 and LDSCPE = 1.  IABS(IDEP) must be less "
       "than or equal to LDSCPE."},
      {[](Args& a) {
         // The leading dimensions shrink with the two regressors and still fit them. What remains
         // is the second index, 7, beyond the four columns.
         a.iind = 2, a.indind = {1, 7}, a.ldr = 2, a.ldb = 2;
       },
       "TERMINAL ERROR 15 from R2IVN.  INDIND(2) = 7 and NCOL = 4.  INDIND(2) must be greater "
       "than or equal 1 and less than or equal to NCOL."},
      {[](Args& a) { a.iind = -5; },
       "TERMINAL ERROR 15 from R2IVN.  IABS(IIND) = 5 and NCOL = 4.  IABS(IIND) must be less "
       "than or equal to NCOL."},
      {[](Args& a) { a.inddep = {0}; },
       "TERMINAL ERROR 16 from R2IVN.  INDDEP(1) = 0 and NCOL = 4.  INDDEP(1) must be greater "
       "than or equal 1 and less than or equal to NCOL."},
      {[](Args& a) { a.iwt = -1; },
       "TERMINAL ERROR 17 from R2IVN.  IWT = -1.  IWT must be greater than or equal to 0 and "
       "less than or equal to 4."},
      {[](Args& a) { a.ldb = 2; },
       "TERMINAL ERROR 20 from R2IVN.  INTCEP+IABS(IIND) = 3 and LDB = 2.  INTCEP+IABS(IIND) "
       "must be less than or equal to LDB."},
      {[](Args& a) { a.ido = 4; },
       "TERMINAL ERROR 21 from R2IVN.  IDO = 4.  IDO must be greater than or equal to 0 and "
       "less than or equal to 3."},
      {[](Args& a) { a.nrow = -1; },
       "TERMINAL ERROR 22 from R2IVN.  NROW = -1.  NROW must be greater than or equal to 0."},
      {[](Args& a) { a.intcep = 1, a.isub = 1, a.iind = -2; },
       "TERMINAL ERROR 23 from R2IVN.  ISUB = 1.  Only ISUB = 0 is supported."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    resetErrorState();
    console.clear();
    // A fresh set for each case, so that no change carries over into the next.
    Args a;
    c.change(a);
    std::vector<float> x = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
    // Outputs are filled with 7 so that a write before the arguments have been checked can be seen
    // afterwards.
    std::vector<float> b(3, 7.0f), r(9, 7.0f), d(3, 7.0f), xmin(3, 7.0f), xmax(3, 7.0f),
        wk(8, 7.0f);
    float scpe = 7.0f, dfe = 7.0f;
    int rank = 7, nrmiss = 7;
    EXPECT_THROW(R2IVN(a.ido,
                       a.nrow,
                       a.ncol,
                       x.data(),
                       a.ldx,
                       a.intcep,
                       a.iind,
                       a.indind.data(),
                       a.idep,
                       a.inddep.data(),
                       a.ifrq,
                       a.iwt,
                       a.isub,
                       a.tol,
                       b.data(),
                       a.ldb,
                       r.data(),
                       a.ldr,
                       d.data(),
                       rank,
                       dfe,
                       &scpe,
                       a.ldscpe,
                       nrmiss,
                       xmin.data(),
                       xmax.data(),
                       wk.data()),
                 RunStopped);
    // The message is looked for as a part of the console text, so a call that breaks several rules
    // at once, such as IIND = -5, may print others beside it.
    EXPECT_THAT(consoleMessages(console), HasSubstr(collapseBlanks(c.message)));
    EXPECT_EQ(r, std::vector<float>(9, 7.0f)) << "outputs untouched";
    EXPECT_EQ(b, std::vector<float>(3, 7.0f));
    EXPECT_EQ(dfe, 7.0f);
    EXPECT_EQ(nrmiss, 7);
  }
}

}  // namespace
}  // namespace pctdiff
