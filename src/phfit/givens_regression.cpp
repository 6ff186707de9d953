// Placeholder definitions; replaced by the real implementation.
#include "phfit/givens_regression.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

// Returns at once for every IDO, so a sequence of calls accumulates nothing and B, R, D and SCPE
// keep the caller's contents. IRANK, DFE and NRMISS are references left unassigned; they need
// values beforehand if read afterwards.
void R2IVN(int IDO,
           int NROW,
           int NCOL,
           const float* X,
           int LDX,
           int INTCEP,
           int IIND,
           const int* INDIND,
           int IDEP,
           const int* INDDEP,
           int IFRQ,
           int IWT,
           int ISUB,
           float TOL,
           float* B,
           int LDB,
           float* R,
           int LDR,
           float* D,
           int& IRANK,
           float& DFE,
           float* SCPE,
           int LDSCPE,
           int& NRMISS,
           float* XMIN,
           float* XMAX,
           float* WK) {}

}  // namespace pctdiff
