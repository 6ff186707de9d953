#pragma once

namespace pctdiff {

// Solve A*x = b or A'*x = b with an N by N triangular matrix A; x
// overwrites b. UPLO 'U'/'L', TRANS 'N'/'T'/'C', DIAG 'U'/'N' (either case).
// Invalid arguments record a terminal error under the name STRSV.
void STRSV(char UPLO,
           char TRANS,
           char DIAG,
           int N,
           const float* A,
           int LDA,
           float* X,
           int INCX);

// Rank-one update A := A + ALPHA * x * y' of the M by N matrix A.
// Invalid arguments record a terminal error under the name SGER.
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
