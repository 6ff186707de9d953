#include "engine/semidefinite_cholesky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace pctdiff {
namespace {

// Column-major n by n matrix from rows written out as in the text.
std::vector<double> fromRows(int n, const std::vector<double>& rows) {
  std::vector<double> colMajor(n * n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) colMajor[j * n + i] = rows[i * n + j];
  }
  return colMajor;
}

std::vector<double> diagonal(int n, const std::vector<double>& A) {
  std::vector<double> d(n);
  for (int j = 0; j < n; ++j) d[j] = A[j * n + j];
  return d;
}

struct Factored {
  std::vector<double> L;
  bool dependent[4] = {};
  int rank = 0;
};

Factored factor(int n, const std::vector<double>& A, double tol = 1.0e-10) {
  Factored f;
  f.L = A;
  const std::vector<double> scale = diagonal(n, A);
  f.rank = factorSemidefinite(n, A.data(), n, scale.data(), tol, f.L.data(), f.dependent);
  return f;
}

// A = L L' with L = [2 0 0; 1 2 0; 0.3 0.6 sqrt(2.75)].
const std::vector<double> kSpd = fromRows(3, {4.0, 2.0, 0.6, 2.0, 5.0, 1.5, 0.6, 1.5, 3.2});

TEST(SemidefiniteCholesky, FactorsAPositiveDefiniteMatrix) {
  const Factored f = factor(3, kSpd);
  EXPECT_EQ(f.rank, 3);
  const std::vector<double> expected = {2.0, 1.0, 0.3, 0.0, 2.0, 0.6, 0.0, 0.0, std::sqrt(2.75)};
  for (int j = 0; j < 3; ++j) {
    EXPECT_FALSE(f.dependent[j]);
    for (int i = j; i < 3; ++i) EXPECT_NEAR(f.L[j * 3 + i], expected[j * 3 + i], 1e-15);
  }
}

TEST(SemidefiniteCholesky, SolvesAndInverts) {
  const Factored f = factor(3, kSpd);
  // A x = b for x = (1, -2, 0.5).
  std::vector<double> x = {4.0 - 4.0 + 0.3, 2.0 - 10.0 + 0.75, 0.6 - 3.0 + 1.6};
  solveSemidefinite(3, f.L.data(), 3, f.dependent, x.data());
  EXPECT_NEAR(x[0], 1.0, 1e-14);
  EXPECT_NEAR(x[1], -2.0, 1e-14);
  EXPECT_NEAR(x[2], 0.5, 1e-14);
  std::vector<double> C(9);
  std::vector<double> work(9);
  invertSemidefinite(3, f.L.data(), 3, f.dependent, C.data(), 3, work.data());
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double product = 0.0;
      for (int k = 0; k < 3; ++k) product += C[k * 3 + i] * kSpd[j * 3 + k];
      EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
      EXPECT_EQ(C[j * 3 + i], C[i * 3 + j]);
    }
  }
}

TEST(SemidefiniteCholesky, TheLaterOfTwoIdenticalColumnsIsDependent) {
  // Columns 1 and 3 equal (and so rows 1 and 3).
  const std::vector<double> A = fromRows(3, {4.0, 2.0, 4.0, 2.0, 5.0, 2.0, 4.0, 2.0, 4.0});
  const Factored f = factor(3, A);
  EXPECT_EQ(f.rank, 2);
  EXPECT_FALSE(f.dependent[0]);
  EXPECT_FALSE(f.dependent[1]);
  EXPECT_TRUE(f.dependent[2]);
  // Row 3 and column 3 of the lower triangle are zero.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f.L[k * 3 + 2], 0.0);
  // The solution of the first two equations, 0 in the third.
  std::vector<double> x = {6.0, 7.0, 6.0};
  solveSemidefinite(3, f.L.data(), 3, f.dependent, x.data());
  EXPECT_NEAR(x[0], 1.0, 1e-15);
  EXPECT_NEAR(x[1], 1.0, 1e-15);
  EXPECT_EQ(x[2], 0.0);
  std::vector<double> C(9);
  std::vector<double> work(9);
  invertSemidefinite(3, f.L.data(), 3, f.dependent, C.data(), 3, work.data());
  // The inverse of [4 2; 2 5] and zeros.
  EXPECT_NEAR(C[0], 5.0 / 16.0, 1e-15);
  EXPECT_NEAR(C[1], -2.0 / 16.0, 1e-15);
  EXPECT_NEAR(C[4], 4.0 / 16.0, 1e-15);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(C[2 * 3 + k], 0.0);
    EXPECT_EQ(C[k * 3 + 2], 0.0);
  }
}

TEST(SemidefiniteCholesky, JudgesEachRemainderAgainstItsScale) {
  // The same 1 by 1 matrix is dependent against a scale a million times
  // larger than 1e4 times its value, and not against its own size.
  const std::vector<double> A = {1.0e-12};
  double L = 0.0;
  bool dependent = false;
  const double large = 1.0e-2;
  const double own = 1.0e-12;
  EXPECT_EQ(factorSemidefinite(1, A.data(), 1, &large, 1.0e-10, &L, &dependent), 0);
  EXPECT_TRUE(dependent);
  EXPECT_EQ(factorSemidefinite(1, A.data(), 1, &own, 1.0e-10, &L, &dependent), 1);
  EXPECT_FALSE(dependent);
  EXPECT_DOUBLE_EQ(L, 1.0e-6);
}

// The decision is the same whatever the units of the columns: D A D, for
// D diagonal with entries from 1e-150 to 1e150, has the dependent columns
// of A, a nearly dependent column (a variance inflation of about 1e8) stays
// independent, and the factor is D L to the rounding of
// each row's size.
TEST(SemidefiniteCholesky, ColumnUnitsDecideNothing) {
  // Column 3 of `dependent` is column 1 + column 2; in `near` it is not
  // quite.
  const std::vector<double> dependent = fromRows(3, {4.0, 2.0, 6.0, 2.0, 5.0, 7.0, 6.0, 7.0, 13.0});
  const std::vector<double> near =
      fromRows(3, {4.0, 2.0, 6.0, 2.0, 5.0, 7.0, 6.0, 7.0, 13.0 + 1.3e-7});
  const std::vector<std::vector<double>> units = {
      {1.0, 1.0, 1.0}, {1e-150, 1.0, 1e150}, {1e150, 1e-150, 1.0}, {1e-8, 1e8, 1e-3}};
  for (const std::vector<double>& d : units) {
    for (const bool isDependent : {true, false}) {
      std::vector<double> A = isDependent ? dependent : near;
      for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) A[j * 3 + i] *= d[i] * d[j];
      }
      const Factored f = factor(3, A);
      const Factored plain = factor(3, isDependent ? dependent : near);
      EXPECT_FALSE(f.dependent[0]);
      EXPECT_FALSE(f.dependent[1]);
      EXPECT_EQ(f.dependent[2], isDependent) << d[0] << " " << d[1] << " " << d[2];
      for (int j = 0; j < 3; ++j) {
        for (int i = j; i < 3; ++i) {
          // To the rounding of row i's own size, sqrt(A(i, i)).
          const double size = std::sqrt(dependent[i * 3 + i]);
          EXPECT_NEAR(f.L[j * 3 + i] / d[i], plain.L[j * 3 + i], 1e-12 * size) << i << "," << j;
        }
      }
    }
  }
}

TEST(SemidefiniteCholesky, NegativeOrUndefinedRemaindersAreDependent) {
  struct Case {
    const char* what;
    std::vector<double> rows;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"zero matrix", {0.0, 0.0, 0.0, 0.0}},
      {"indefinite", {1.0, 2.0, 2.0, 1.0}},
      {"not a number", {1.0, 0.0, 0.0, nan}},
  };
  for (const Case& c : cases) {
    const Factored f = factor(2, fromRows(2, c.rows));
    EXPECT_TRUE(f.dependent[1]) << c.what;
    EXPECT_EQ(f.L[3], 0.0) << c.what;
  }
}

}  // namespace
}  // namespace pctdiff
