// Placeholder definitions; replaced by the real implementation.
#include "analysis/driver.h"

namespace pctdiff {

int runDriver(std::istream&, const std::string&) { return 1; }

}  // namespace pctdiff
