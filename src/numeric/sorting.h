#pragma once

namespace pctdiff {

// The three sorts register on the error stack under their own names. A
// length N < 1 records a terminal error with code 1 and leaves the outputs
// alone. NaN elements (missing values) are placed after all numbers.

// RB(1..N) = RA(1..N) sorted ascending; RB may be RA.
void SVRGN(int N, const float* RA, float* RB);
// The same for 32-bit integers.
void SVIGN(int N, const int* IA, int* IB);
// RB = RA ascending with IPERM permuted alongside (IPERM is input and
// output): when IPERM holds 1..N on entry, RB(i) = RA(IPERM(i)) on return.
// RB may be RA. The order of equal keys is unspecified. Nothing is allocated.
void SVRBP(int N, const float* RA, float* RB, int* IPERM);

// IPATH 1: XPERMU(i) = X(IPERMU(i)); IPATH 2: XPERMU(IPERMU(i)) = X(i).
// IPERMU must be a permutation of 1..N. XPERMU may be X; the permutation
// is then applied in place, cycle by cycle, without work storage. N < 1 or
// an IPATH other than 1 or 2 does nothing.
void PERMU(int N, const float* X, const int* IPERMU, int IPATH, float* XPERMU);

}  // namespace pctdiff
