// Placeholder definitions; replaced by the real implementation.
#include "numeric/distributions.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

float CHIIN(float P, float DF) { return {}; }
float CHIDF(float CHSQ, float DF) { return {}; }
float ANORDF(float X) { return {}; }
float ANORIN(float P) { return {}; }
float ERFC(float X) { return {}; }
float ERFCI(float X) { return {}; }
float GAMMA(float X) { return {}; }

}  // namespace pctdiff
