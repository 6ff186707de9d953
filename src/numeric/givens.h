#pragma once

namespace pctdiff {

// Modified (square-root free) Givens rotations of the reference
// linear-algebra subprograms, with the rescaling constant 4096.
// SROTMG constructs the transformation that zeros the second component of
// (sqrt(SD1)*SX1, sqrt(SD2)*SY1); SD1, SD2 and SX1 are updated, SPARAM(1) is
// the flag (-2, -1, 0, 1) and SPARAM(2..5) hold H11, H21, H12, H22.
void SROTMG(float& SD1, float& SD2, float& SX1, float SY1, float* SPARAM);
// Flag -1: H is full; 0: H = [1 H12; H21 1]; 1: H = [H11 1; -1 H22];
// -2: H is the identity. Only the elements a flag uses are written.
// SD1 < 0 (or a rotation that cannot be formed) gives flag -1 with H, SD1,
// SD2 and SX1 all zero; SD2*SY1 = 0 gives flag -2 with the inputs unchanged.
// On return a nonzero SD1 and SD2 lie between 4096^-2 and 4096^2 in
// magnitude, unless they are infinite.
// Applies the transformation of SPARAM to the pairs (SX(i), SY(i)):
// (SX(i), SY(i)) := H * (SX(i), SY(i)). N <= 0 or flag -2 does nothing.
// Strides may be negative, as for the vector kernels.
void SROTM(int N, float* SX, int INCX, float* SY, int INCY, const float* SPARAM);

}  // namespace pctdiff
