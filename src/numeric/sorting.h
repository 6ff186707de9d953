#pragma once

namespace pctdiff {

// RB(1..N) = RA(1..N) sorted ascending; RB may be RA. N < 1 records a
// terminal error and leaves RB alone.
void SVRGN(int N, const float* RA, float* RB);
// The same for 32-bit integers.
void SVIGN(int N, const int* IA, int* IB);
// RB = RA ascending with IPERM permuted alongside (IPERM is input and output).
void SVRBP(int N, const float* RA, float* RB, int* IPERM);

// IPATH 1: XPERMU(i) = X(IPERMU(i)); IPATH 2: XPERMU(IPERMU(i)) = X(i).
// XPERMU may be X.
void PERMU(int N, const float* X, const int* IPERMU, int IPATH, float* XPERMU);
// Rows (IPATH 1) or columns (IPATH 2) of the NRA by NCA matrix A permuted
// by IPERMU into APER; APER may be A. WORK holds max(NRA, NCA) reals.
void P2RMA(int NRA,
           int NCA,
           const float* A,
           int LDA,
           const int* IPERMU,
           int IPATH,
           float* APER,
           int LDAPER,
           float* WORK);

}  // namespace pctdiff
