/*
 * Finds the shortest truncation of the exponential series whose remainder bound, power times
 * growth, is small enough.
 */
#include "engine/taylor_series.h"

#include <cmath>

namespace pctdiff {

int seriesTerms(double reach) {
  // Negated so that NaN, which fails every comparison, is refused too.
  if (!(reach <= kSeriesReach)) return -1;
  const double grow = std::exp(reach);
  double power = 1.0;  // reach^(M+1) / (M+1)!
  for (int M = 0; M <= kSeriesTerms; ++M) {
    power *= reach / (M + 1);
    if (power * grow <= kSeriesError) return M;
  }
  return -1;
}

}  // namespace pctdiff
