// Placeholder definitions; replaced by the real implementation.
#include "numeric/givens.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

void SROTMG(float& SD1, float& SD2, float& SX1, float SY1, float* SPARAM) {}
void SROTM(int N, float* SX, int INCX, float* SY, int INCY, const float* SPARAM) {}

}  // namespace pctdiff
