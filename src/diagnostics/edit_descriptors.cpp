// Placeholder definitions; replaced by the real implementation.
#include "diagnostics/edit_descriptors.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

// Each edit function here returns an empty std::string whatever the value, width or digits. A
// caller that pads or joins the result must therefore accept a length of 0 instead of w
// characters.
std::string editF(double value, int w, int d) { return {}; }
std::string editE(double value, int w, int d, int scale) { return {}; }
std::string editD(double value, int w, int d, int scale) { return {}; }
std::string editG(double value, int w, int d, int scale) { return {}; }
std::string editI(long long value, int w) { return {}; }
std::string editValue(double value, const EditDescriptor& descriptor) { return {}; }
std::string editFreeReal(float value) { return {}; }

}  // namespace pctdiff
