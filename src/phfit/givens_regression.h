#pragma once

namespace pctdiff {

// Multivariate linear regression accumulated row by row into a scaled
// triangular factor with modified Givens rotations.
//
// IDO 1 initialises and adds the NROW rows of X, 2 adds them, 3 adds them and
// finishes, 0 does all three. NROW must not be negative (rows cannot be
// removed). The model has P = INTCEP + |IIND| columns: the intercept first
// when INTCEP = 1, then the independent columns of X (columns 1..|IIND| when
// IIND < 0, INDIND(1..IIND) when IIND > 0); the ND = |IDEP| dependent columns
// are the last |IDEP| columns of X when IDEP < 0 and INDDEP(1..IDEP) when
// IDEP > 0. IFRQ and IWT name columns of frequencies and weights (0: every
// row counts once with weight 1); a negative frequency or weight is a fatal
// error. ISUB must be 0. Rows with a NaN in the model's values are counted in
// NRMISS and otherwise ignored.
//
// During accumulation R holds the scaled factor F (the true factor is
// diag(sqrt(D)) * F) and B the rotated right-hand sides scaled like F; the
// caller may inspect and edit F between the calls. The finish removes
// collinear columns (zero or repeated nonzero constant columns, and columns
// whose unexplained sum of squares is at most TOL^2 of their total), solves
// for the coefficients in B (0 for removed columns), sets IRANK, subtracts it
// from DFE (warning type 6, code 4, printed at once, when DFE <= 0), leaves
// the true factor in R with D = 1, and fills both triangles of SCPE.
//
// WK (P + ND values) may be the row X itself when INTCEP = 0 and the model's
// columns are read in place, as the strata correction of the fit does.
// The argument checks and their codes are listed at the top of the source.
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
