/*
 * Hands out the header's chi-squared constants as one pair.
 */
#include "engine/critical_values.h"

namespace pctdiff {

CriticalValues testCriticalValues() {
  // Filled by position: crit95 first, then crit90.
  return {kChiSquaredPoint95, kChiSquaredPoint90};
}

}  // namespace pctdiff
