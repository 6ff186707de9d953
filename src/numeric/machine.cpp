// Placeholder definitions; replaced by the real implementation.
#include "numeric/machine.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

float AMACH(int N) { return {}; }
bool IFNAN(float X) { return {}; }

}  // namespace pctdiff
