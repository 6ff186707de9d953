#pragma once

namespace pctdiff {

// Multivariate linear regression accumulated row by row into a scaled
// triangular factor with modified Givens rotations. IDO 1 initialises (and
// adds NROW rows), 2 adds NROW rows, 3 finishes (collinearity tests and the
// solve), 0 does all three. See the argument checks in the source for the
// configurations accepted.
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
           float* WK);

}  // namespace pctdiff
