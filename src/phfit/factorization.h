#pragma once

namespace pctdiff {

// Rank-revealing factorisation and triangular solves. A zero pivot marks a
// dependent column; its row and column are zero in the factor, its inverse
// and the covariance.

// Upper-triangular R with R'R = A on the independent columns of the N by N
// symmetric matrix A (upper triangle read). IRANK receives the number of
// positive pivots. A and R may be the same array.
void CHFAC(int N, const float* A, int LDA, float TOL, int& IRANK, float* R, int LDR);

// IPATH 1: solve R*X = B; 2: solve R'*X = B; 3: as 1 and RINV = inverse of
// R; 4: as 2 and RINV. NB right-hand sides (0 allowed). X may be B. IRANK
// receives the number of nonzero diagonal elements of R.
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

// COVB = S2 * inverse(R'R) on the estimable part, full symmetric. COVB may
// be R itself.
void RCOVB(int NCOEF, const float* R, int LDR, float S2, float* COVB, int LDCOVB);

// Copies the upper triangle of the N by N matrix A into its lower triangle.
void CSFRG(int N, float* A, int LDA);
// Sets the strict lower triangle of A to zero.
void C1TRG(int N, float* A, int LDA);

}  // namespace pctdiff
