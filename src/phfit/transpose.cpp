// Placeholder definitions; replaced by the real implementation.
#include "phfit/transpose.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

void M1RAN(int NRA, int NCA, const float* A, float* B) {}

}  // namespace pctdiff
