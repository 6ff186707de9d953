// Placeholder definitions; replaced by the real implementation.
#include "diagnostics/number_format.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

// FMT keeps the text the caller passed in, here and in FMTRR, and CVTSI likewise leaves NUM
// unassigned. valueText returns an empty string for every value.
void FMTX(std::string& FMT, float VALUE, int NWIDTH, int NSIG) {}
void FMTRR(std::string& FMT,
           int NRA,
           int NCA,
           const float* A,
           int LDA,
           int ITRING,
           int NWIDTH,
           int NSIG) {}
void CVTSI(std::string_view STR, int& NUM) {}
std::string valueText(float value, const EditDescriptor& descriptor, int displayOption) { return {}; }

}  // namespace pctdiff
