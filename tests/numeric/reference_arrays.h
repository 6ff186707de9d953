#pragma once

// Reference implementations of two array routines that the program itself
// no longer calls: the strided integer copy, the integer twin of SCOPY, and
// the permutation of a matrix's rows or columns (which checks where the
// column sort leaves the columns of X).

#include "numeric/column_major.h"
#include "numeric/sorting.h"
#include "numeric/strided_vector.h"

namespace pctdiff::testing {

// IY := IX for N elements with strides INCX and INCY, negative strides as
// in the vector kernels; N <= 0 does nothing.
inline void ICOPY(int N, const int* IX, int INCX, int* IY, int INCY) {
  if (N <= 0) return;
  const StridedVec<const int> x(IX, N, INCX);
  const StridedVec<int> y(IY, N, INCY);
  for (int i = 1; i <= N; ++i) y(i) = x(i);
}

// Rows (IPATH 1: APER(i, j) = A(IPERMU(i), j), IPERMU of length NRA) or
// columns (IPATH 2: APER(i, j) = A(i, IPERMU(j)), IPERMU of length NCA) of
// the NRA by NCA matrix A, stored with leading dimension LDA, into APER
// with leading dimension LDAPER. APER may be A (with LDAPER = LDA). WORK
// holds max(NRA, NCA) reals. NRA < 1, NCA < 1 or another IPATH does nothing.
inline void P2RMA(int NRA,
                  int NCA,
                  const float* A,
                  int LDA,
                  const int* IPERMU,
                  int IPATH,
                  float* APER,
                  int LDAPER,
                  float* WORK) {
  if (NRA < 1 || NCA < 1 || (IPATH != 1 && IPATH != 2)) return;
  const ColMajor<const float> a(A, LDA);
  const ColMajor<float> aper(APER, LDAPER);
  const Vec1<const int> permutation(IPERMU);
  const Vec1<float> work(WORK);
  // Each row or column goes through WORK first, so APER may be A.
  if (IPATH == 1) {
    for (int j = 1; j <= NCA; ++j) {
      for (int i = 1; i <= NRA; ++i) work(i) = a(i, j);
      PERMU(NRA, WORK, IPERMU, 1, aper.at(1, j));
    }
  } else {
    for (int i = 1; i <= NRA; ++i) {
      for (int j = 1; j <= NCA; ++j) work(j) = a(i, j);
      for (int j = 1; j <= NCA; ++j) aper(i, j) = work(permutation(j));
    }
  }
}

}  // namespace pctdiff::testing
