#pragma once

namespace pctdiff {

// Solve A*x = b or A'*x = b with an N by N triangular matrix A stored with
// leading dimension LDA; x (N elements with stride INCX, negative strides
// as for the vector kernels) holds b on entry and the solution on return.
// UPLO 'U'/'L' selects the triangle that is read, TRANS 'N' or 'T'/'C'
// (transposed), DIAG 'U' (unit diagonal, not read) or 'N'; either case.
// The inner products are accumulated in double precision. A zero diagonal
// element is divided by: callers guard their pivots.
// STRSV registers on the error stack and makes every check before it
// returns; each failed check records a terminal error whose code is its
// place in this order: 1 UPLO, 2 TRANS, 3 DIAG, 4 N >= 0, 5 LDA >= max(1, N),
// 6 INCX != 0. After any failed check X is left alone.
void STRSV(char UPLO, char TRANS, char DIAG, int N, const float* A, int LDA, float* X, int INCX);

// Rank-one update A := A + ALPHA * x * y' of the M by N matrix A stored
// with leading dimension LDA; x has M elements with stride INCX, y has N
// with stride INCY. M = 0, N = 0 or ALPHA = 0 leaves A alone.
// SGER registers on the error stack and makes every check before it
// returns; each failed check records a terminal error whose code is its
// place in this order: 1 M >= 0, 2 N >= 0, 3 INCX != 0, 4 INCY != 0,
// 5 LDA >= max(1, M). After any failed check A is left alone.
void SGER(int M,
          int N,
          float ALPHA,
          const float* X,
          int INCX,
          const float* Y,
          int INCY,
          float* A,
          int LDA);

}  // namespace pctdiff
