// Placeholder definitions; replaced by the real implementation.
#include "phfit/factorization.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

// Each routine here has an empty body, so a call returns at once and IRANK, R, X, RINV, COVB and A
// keep what the caller had in them.
void CHFAC(int N, const float* A, int LDA, float TOL, int& IRANK, float* R, int LDR) {}
// IRANK is not assigned, so it needs a value before the call if read afterwards.
void GIRTS(int N,
           const float* R,
           int LDR,
           int NB,
           const float* B,
           int LDB,
           int IPATH,
           int& IRANK,
           float* X,
           int LDX,
           float* RINV,
           int LDRINV) {}
void RCOVB(int NCOEF, const float* R, int LDR, float S2, float* COVB, int LDCOVB) {}
void CSFRG(int N, float* A, int LDA) {}
void C1TRG(int N, float* A, int LDA) {}

}  // namespace pctdiff
