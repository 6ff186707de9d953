#pragma once

namespace pctdiff {

// Modified (square-root free) Givens rotations of the reference
// linear-algebra subprograms, with the rescaling constant 4096.
// SROTMG constructs the transformation that zeros the second component of
// (sqrt(SD1)*SX1, sqrt(SD2)*SY1); SD1, SD2 and SX1 are updated, SPARAM(1) is
// the flag (-2, -1, 0, 1) and SPARAM(2..5) hold H11, H21, H12, H22.
void SROTMG(float& SD1, float& SD2, float& SX1, float SY1, float* SPARAM);
// Applies the transformation of SPARAM to the pairs (SX(i), SY(i)).
void SROTM(int N, float* SX, int INCX, float* SY, int INCY, const float* SPARAM);

}  // namespace pctdiff
