#pragma once

namespace pctdiff {

// Strided single-precision vector kernels. A length N of 0 or less does
// nothing (and the reductions return 0). Negative strides walk the vector
// from its far end, as in the reference linear-algebra subprograms: with
// stride INC < 0, element 1 is at offset (1-N)*INC and element N at offset
// 0 (see strided_vector.h). A stride of 0 uses one element throughout. The
// kernels do not register on the error stack and report nothing.

void SCOPY(int N, const float* SX, int INCX, float* SY, int INCY);
void SSET(int N, float SA, float* SX, int INCX);
void ISET(int N, int IA, int* IX, int INCX);
void SSCAL(int N, float SA, float* SX, int INCX);
// SY := SA * SX + SY
void SAXPY(int N, float SA, const float* SX, int INCX, float* SY, int INCY);
// Dot product, accumulated in double precision, returned in single.
float SDOT(int N, const float* SX, int INCX, const float* SY, int INCY);
// Sum of |SX(i) * SY(i)|, accumulated in double precision.
float SDOTAB(int N, const float* SX, int INCX, const float* SY, int INCY);
// Euclidean norm, scaled against overflow and underflow; NaN when an
// element is NaN, otherwise +infinity when an element is infinite.
float SNRM2(int N, const float* SX, int INCX);
// Sum of SX(i) * SY(i) * SZ(i), accumulated in double precision.
float SXYZ(int N, const float* SX, int INCX, const float* SY, int INCY, const float* SZ, int INCZ);
// Index (from 1) of the first largest element of an integer vector; 0 for N < 1.
int IIMAX(int N, const int* IX, int INCX);
// Index (from 1) of the first NaN element (the NaN test of machine.h);
// 0 when there is none.
int ISANAN(int N, const float* SX, int INCX);

}  // namespace pctdiff
