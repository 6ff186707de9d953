#pragma once

namespace pctdiff {

// Rank-revealing Cholesky factorisation of a symmetric positive semidefinite
// matrix in double precision, and the solve and the inverse built on it,
// for the double-precision fit. They touch no process-wide state and report
// nothing: the caller learns of dependent columns from the flags.
//
// A column is dependent when, after the columns before it have been
// projected out, what remains of its diagonal is at most TOL times the
// caller's SCALE of that column. The columns are taken in their order, so of
// two identical columns the later one is the dependent one. A dependent
// column has a zero row and a zero column in the factor, a zero component in
// every solution and zero rows and columns in the inverse; L L' = A holds on
// the other columns.

// Factors A = L L' with L lower triangular.
//
// | argument     | shape        | meaning                                               |
// |--------------|--------------|-------------------------------------------------------|
// | N            |              | order, N >= 0                                         |
// | A            | A(LDA,N)     | in: the symmetric matrix; only the lower triangle is  |
// |              |              | read                                                  |
// | LDA          |              | leading dimension of A and L, LDA >= max(N, 1)        |
// | SCALE        | SCALE(N)     | in: the size against which each column's remainder is |
// |              |              | judged (its diagonal, or a larger quantity from which |
// |              |              | the diagonal was computed by cancellation)            |
// | TOL          |              | in: relative tolerance, 0 <= TOL < 1                  |
// | L            | L(LDA,N)     | out: the factor, lower triangle; the strict upper     |
// |              |              | triangle is left alone; may be the same array as A    |
// | DEPENDENT    | DEPENDENT(N) | out: true for each dependent column                   |
//
// A remainder that is negative, or not a number, counts as dependent.
// Returns the rank: the number of columns that are not dependent.
int factorSemidefinite(
    int N, const double* A, int LDA, const double* SCALE, double TOL, double* L, bool* DEPENDENT);

// Solves L L' x = b on the columns that are not dependent; x is 0 in the
// dependent ones. L(LDL,N) and DEPENDENT(N) as factorSemidefinite left them;
// X(N) holds b on entry and x on return.
void solveSemidefinite(int N, const double* L, int LDL, const bool* DEPENDENT, double* X);

// The inverse of L L' on the columns that are not dependent, zero rows and
// columns for the dependent ones, both triangles filled (exactly symmetric).
// C(LDC,N), LDC >= max(N, 1), must not be L; WORK holds N*N doubles.
void invertSemidefinite(
    int N, const double* L, int LDL, const bool* DEPENDENT, double* C, int LDC, double* WORK);

}  // namespace pctdiff
