#pragma once

namespace pctdiff {

// Rank-revealing factorisation and triangular solves. A zero pivot marks a
// dependent column; its row and column are zero in the factor, its inverse
// and the covariance. Every routine registers its name on the error stack and
// checks its arguments first; after an argument error it returns without
// touching its outputs.

// Factors the N by N symmetric matrix A (upper triangle read) into an upper
// triangular R with R'R = A on the independent columns. Column j is dependent
// (R(j,j) = 0, and R(j,j+1..N) = 0) when its remainder is at most TOL times
// A(j,j) in magnitude; TOL must lie in [0, 1]. IRANK receives the number of
// positive pivots. A remainder that is negative beyond the tolerance, or a
// remainder against a dependent column that the column cannot explain, raises
// the warning (type 3, code 1) naming the order of the first leading
// submatrix that is not nonnegative definite; the factor is completed with
// zeros there. The strict lower triangle of R is set to 0. A and R may be the
// same array (with the same leading dimension).
//
// N        in   order of A and R, at least 1.
// A(LDA,N) in   symmetric matrix; only the upper triangle is read.
// LDA      in   leading dimension of A, at least N.
// TOL      in   relative tolerance for a zero pivot, 0 <= TOL <= 1.
// IRANK    out  number of positive pivots.
// R(LDR,N) out  upper-triangular factor; strict lower triangle set to 0.
//               May be the same array as A.
// LDR      in   leading dimension of R, at least N.
void CHFAC(int N, const float* A, int LDA, float TOL, int& IRANK, float* R, int LDR);

// Solves with the N by N upper triangular R. IPATH 1: R*X = B; 2: R'*X = B;
// 3: as 1 and RINV = inverse of R; 4: as 2 and RINV. NB right-hand sides (0
// allowed; B, LDB, X and LDX are then not used). A zero pivot R(i,i) requires
// R(i,i+1..N) = 0 (terminal error otherwise) and gives a zero solution
// component; a right-hand side that does not vanish there raises the
// inconsistency warning (type 3, code 1). The inverse is R's inverse on the
// nonzero pivots, with zero rows and columns for the zero pivots and a zero
// strict lower triangle. X may be B and RINV may be R. IRANK receives the
// number of nonzero diagonal elements of R.
//
// N           in   order of R, at least 1.
// R(LDR,N)    in   upper-triangular factor; a zero pivot needs a zero row part.
// LDR         in   leading dimension of R, at least N.
// NB          in   number of right-hand sides, 0 or more.
// B(LDB,NB)   in   right-hand sides (not read when NB = 0).
// LDB         in   leading dimension of B, at least N when NB >= 1.
// IPATH       in   1: R*X = B; 2: R'*X = B; 3: as 1 plus RINV; 4: as 2 plus RINV.
// IRANK       out  number of nonzero diagonal elements of R.
// X(LDX,NB)   out  solutions; may be the same array as B.
// LDX         in   leading dimension of X, at least N when NB >= 1.
// RINV(LDRINV,N) out  R inverse on the nonzero pivots, zero elsewhere
//                     (paths 3 and 4 only); may be the same array as R.
// LDRINV      in   leading dimension of RINV, at least N for paths 3 and 4.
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
           int LDRINV);

// COVB = S2 * inverse(R'R) on the estimable part (the nonzero pivots of the
// NCOEF by NCOEF upper triangular R), zero rows and columns for the zero
// pivots, both triangles filled. S2 must be 0 or more. COVB may be R itself.
//
// NCOEF          in   order of R, at least 1.
// R(LDR,NCOEF)   in   upper-triangular factor; a zero pivot needs a zero row part.
// LDR            in   leading dimension of R, at least NCOEF.
// S2             in   scale factor, 0 or more.
// COVB(LDCOVB,NCOEF) out  S2 * inverse(R'R) on the nonzero pivots, rows and
//                         columns of zero pivots 0, both triangles; may be R.
// LDCOVB         in   leading dimension of COVB, at least NCOEF.
void RCOVB(int NCOEF, const float* R, int LDR, float S2, float* COVB, int LDCOVB);

// Copies the upper triangle of the N by N matrix A into its lower triangle.
// N must be at least 1 and LDA at least N (terminal codes 1 and 2).
//
// N        in      order of A, at least 1.
// A(LDA,N) in/out  the strict lower triangle receives the upper triangle.
// LDA      in      leading dimension of A, at least N.
void CSFRG(int N, float* A, int LDA);
// Sets the strict lower triangle of the N by N matrix A to zero. N must be at
// least 1 and LDA at least N (terminal codes 1 and 2).
//
// N        in      order of A, at least 1.
// A(LDA,N) in/out  the strict lower triangle is set to 0.
// LDA      in      leading dimension of A, at least N.
void C1TRG(int N, float* A, int LDA);

}  // namespace pctdiff
