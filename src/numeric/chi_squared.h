#pragma once

namespace pctdiff {

// The chi-squared quantile in double precision for the engine of `pctdiff
// analyse`: x with F(x; DF) = P, without the error stack (it reports
// nothing) and without rounding: NaN when P is not in
// (0, 1) or DF is not positive (chiSquaredQuantile(0.95, 1) is
// 3.8414588206941245, the quantile of the double nearest 0.95).
double chiSquaredQuantile(double P, double DF);

}  // namespace pctdiff
