#include "engine/critical_values.h"

#include "numeric/chi_squared.h"

namespace pctdiff {

CriticalValues testCriticalValues() {
  return {chiSquaredQuantile(kIntervalLevel95, 1.0), chiSquaredQuantile(kIntervalLevel90, 1.0)};
}

}  // namespace pctdiff
