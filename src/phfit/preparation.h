#pragma once

namespace pctdiff {

// Preparation stage of the fit: option checks, screening, classification
// values, in-place transposition, ordering of the rows, initial estimates,
// the iterations, the report, and X restored. Takes the 35 arguments of
// PHGLM followed by its six work arrays.
void P2GLM(int NROW,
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
           int& NMISSROW,
           float* WKROW,
           float* WKREF,
           float* WKINFO,
           int* IWKORD,
           int* IWKTIE,
           int* IWKSRT);

// The missing-value marker that stands in the time, censoring and stratum
// columns while the fit runs.
inline constexpr float kMissingMarker = 1.2344e30f;

}  // namespace pctdiff
