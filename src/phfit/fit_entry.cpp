// Placeholder definitions; replaced by the real implementation.
#include "phfit/fit_entry.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

void PHGLM(int NROW,
           int NCOL,
           float* X,
           int LDX,
           int IRT,
           int IFRQ,
           int IFIX,
           int ICEN,
           int ISTRAT,
           int MAXIT,
           float EPS,
           float RATIO,
           int NCLVAR,
           const int* INDCL,
           int NEF,
           const int* NVEF,
           const int* INDEF,
           int INIT,
           int ITIE,
           int IPRINT,
           int MAXCL,
           int* NCLVAL,
           float* CLVAL,
           int& NCOEF,
           float* COEF,
           int LDCOEF,
           float& LOGLIK,
           float* COV,
           int LDCOV,
           float* XBAR,
           float* CASE,
           int LDCASE,
           float* STEP,
           int* ISTRNUM,
           int& NMISSROW) {}

}  // namespace pctdiff
