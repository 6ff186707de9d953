// Placeholder definitions; replaced by the real implementation.
#include "phfit/iterations.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

// Takes the data, the model description and the work arrays and returns without iterating. LOGLIK
// and NMISSROW keep their incoming values, and estimates placed in COEF come back unchanged. X is
// const here and comes without a leading dimension, unlike in PHGLM, so the layout must be agreed
// with the caller.
void P3GLM(int NROW,
           int NCOL,
           const float* X,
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
           int ITIE,
           int IPRINT,
           const int* NCLVAL,
           const float* CLVAL,
           int NCOEF,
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
           int& NMISSROW,
           float* WKROW,
           float* WKREF,
           float* WKINFO,
           int* IWKORD,
           int* IWKTIE) {}

}  // namespace pctdiff
