// Placeholder definitions; replaced by the real implementation.
#include "numeric/level2.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

void STRSV(char UPLO,
           char TRANS,
           char DIAG,
           int N,
           const float* A,
           int LDA,
           float* X,
           int INCX) {}
void SGER(int M,
          int N,
          float ALPHA,
          const float* X,
          int INCX,
          const float* Y,
          int INCY,
          float* A,
          int LDA) {}

}  // namespace pctdiff
