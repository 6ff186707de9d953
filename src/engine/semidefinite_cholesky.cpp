// Rank-revealing Cholesky factorisation in double precision, with its solve
// and inverse.
#include "engine/semidefinite_cholesky.h"

#include <cmath>

#include "numeric/column_major.h"

namespace pctdiff {

int factorSemidefinite(
    int N, const double* A, int LDA, const double* SCALE, double TOL, double* L, bool* DEPENDENT) {
  const ColMajor<const double> a(A, LDA);
  const ColMajor<double> l(L, LDA);
  const Vec1<const double> scale(SCALE);
  const Vec1<bool> dependent(DEPENDENT);
  int rank = 0;
  // Column by column; column j reads only A(j..N, j) and the columns of L
  // already made, so L may overwrite A.
  for (int j = 1; j <= N; ++j) {
    double remainder = a(j, j);
    for (int k = 1; k < j; ++k) remainder -= l(j, k) * l(j, k);
    if (!(remainder > TOL * scale(j))) {
      dependent(j) = true;
      for (int k = 1; k < j; ++k) l(j, k) = 0.0;
      for (int i = j; i <= N; ++i) l(i, j) = 0.0;
      continue;
    }
    dependent(j) = false;
    ++rank;
    const double pivot = std::sqrt(remainder);
    l(j, j) = pivot;
    for (int i = j + 1; i <= N; ++i) {
      double sum = a(i, j);
      for (int k = 1; k < j; ++k) sum -= l(i, k) * l(j, k);
      l(i, j) = sum / pivot;
    }
  }
  return rank;
}

void solveSemidefinite(int N, const double* L, int LDL, const bool* DEPENDENT, double* X) {
  const ColMajor<const double> l(L, LDL);
  const Vec1<const bool> dependent(DEPENDENT);
  const Vec1<double> x(X);
  // L y = b; a dependent column's row and column of L are zero.
  for (int i = 1; i <= N; ++i) {
    if (dependent(i)) {
      x(i) = 0.0;
      continue;
    }
    double sum = x(i);
    for (int k = 1; k < i; ++k) sum -= l(i, k) * x(k);
    x(i) = sum / l(i, i);
  }
  // L' x = y.
  for (int i = N; i >= 1; --i) {
    if (dependent(i)) continue;
    double sum = x(i);
    for (int k = i + 1; k <= N; ++k) sum -= l(k, i) * x(k);
    x(i) = sum / l(i, i);
  }
}

void invertSemidefinite(
    int N, const double* L, int LDL, const bool* DEPENDENT, double* C, int LDC, double* WORK) {
  const ColMajor<const double> l(L, LDL);
  const Vec1<const bool> dependent(DEPENDENT);
  const ColMajor<double> inverse(WORK, N > 0 ? N : 1);
  const ColMajor<double> c(C, LDC);
  // The inverse of L, column by column (forward substitution on e_j); zero
  // rows and columns for the dependent columns.
  for (int j = 1; j <= N; ++j) {
    for (int i = 1; i <= N; ++i) inverse(i, j) = 0.0;
    if (dependent(j)) continue;
    inverse(j, j) = 1.0 / l(j, j);
    for (int i = j + 1; i <= N; ++i) {
      if (dependent(i)) continue;
      double sum = 0.0;
      for (int k = j; k < i; ++k) sum -= l(i, k) * inverse(k, j);
      inverse(i, j) = sum / l(i, i);
    }
  }
  // (L L')^-1 = L^-T L^-1: element (i, j), i >= j, is the dot product of
  // columns i and j of L^-1 over rows i..N; mirrored into the upper triangle.
  for (int j = 1; j <= N; ++j) {
    for (int i = j; i <= N; ++i) {
      double sum = 0.0;
      for (int k = i; k <= N; ++k) sum += inverse(k, i) * inverse(k, j);
      c(i, j) = sum;
      c(j, i) = sum;
    }
  }
}

}  // namespace pctdiff
