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
//
// IDO          in      0: initialise, add the NROW rows, finish; 1: initialise
//                      and add; 2: add; 3: add and finish.
// NROW         in      number of rows in X, 0 or more.
// NCOL         in      number of columns of X, at least 1.
// X(LDX,NCOL)  in      the rows to add (not read when NROW = 0).
// LDX          in      leading dimension of X, at least max(NROW, 1).
// INTCEP       in      1: the model has an intercept (column 1 of the factor).
// IIND         in      < 0: columns 1..|IIND| are independent; > 0: INDIND
//                      lists them; P = INTCEP + |IIND| must be at least 1.
// INDIND(IIND) in      independent columns (read only when IIND > 0).
// IDEP         in      < 0: the last |IDEP| columns are dependent; > 0: INDDEP
//                      lists them; ND = |IDEP|.
// INDDEP(IDEP) in      dependent columns (read only when IDEP > 0).
// IFRQ, IWT    in      columns of frequencies and weights, 0 for none.
// ISUB         in      must be 0.
// TOL          in      collinearity tolerance, 0 <= TOL <= 1.
// B(LDB,ND)    in/out  rotated right-hand sides scaled like F; the
//                      coefficients after finishing (0 for collinear columns).
// R(LDR,P)     in/out  scaled factor F during accumulation (the true factor is
//                      diag(sqrt(D)) * F); the true factor after finishing.
// D(P)         in/out  row scales of F; 1 after finishing.
// IRANK        out     rank found by the finish.
// DFE          in/out  sum of the frequencies; minus the rank after finishing.
// SCPE(LDSCPE,ND) in/out residual sums of squares and cross-products (upper
//                      triangle; both after finishing).
// NRMISS       in/out  rows skipped for a NaN value.
// XMIN(P), XMAX(P) in/out  column minima and maxima, NaN before the first row.
// WK(P+ND)     work    the current row; may be X itself when INTCEP = 0 and
//                      the columns are read in place.
//
// Argument checks, codes in this order: 1 NCOL; 2-4 IABS(NROW) and LDX;
// 5 INTCEP; 6 IFRQ; 7 ISUB with INTCEP = 0; 8 TOL; 9-11 INTCEP+IABS(IIND)
// and LDR; 12-14 IABS(IDEP) and LDSCPE; 15 the INDIND entries (or IABS(IIND)
// against NCOL when IIND < 0); 16 the INDDEP entries (or IABS(IDEP) against
// NCOL when IDEP < 0); 17 IWT; 18-20 LDB; 21 IDO; 22 NROW (rows cannot be
// removed); 23 ISUB (only 0 is supported).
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
