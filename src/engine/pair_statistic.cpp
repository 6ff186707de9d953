/*
 * Computes the quadratic form that compares two estimates with a common level. pairStatistic only
 * builds the covariance and hands over to pairStatisticOfCovariance, so both entry points share
 * one formula.
 */
#include "engine/pair_statistic.h"

namespace pctdiff {

template <class Real>
Real pairStatisticOfCovariance(Real S1, Real S2, Real VS1, Real VS2, Real CV, double level) {
  const double one = S1;
  const double two = S2;
  const double cv = CV;
  const double vs1 = VS1;
  const double vs2 = VS2;
  const double e1 = one - level;
  const double e2 = two - level;
  // Rounded to Real before the division, so for float a tiny determinant is judged at float
  // precision. With e1 = 0.1, e2 = -0.1, both variances 0.01 and cv 0, DD is 0.0001 and W is 2.
  const auto DD = static_cast<Real>(vs1 * vs2 - cv * cv);
  // 2 (e1 e2) is 2 e1 e2 exactly; the grouping makes it symmetric.
  return static_cast<Real>((e1 * e1 * vs2 + e2 * e2 * vs1 - 2.0 * (e1 * e2) * cv) /
                           static_cast<double>(DD));
}

template <class Real>
Real pairStatistic(Real S1, Real S2, Real VS1, Real VS2, Real QQ, double scale, double level) {
  const double one = S1;
  const double two = S2;
  const auto cv = static_cast<Real>(scale * (one * two) * QQ);
  return pairStatisticOfCovariance(S1, S2, VS1, VS2, cv, level);
}

template float pairStatistic<float>(float, float, float, float, float, double, double);
template double pairStatistic<double>(double, double, double, double, double, double, double);
template double pairStatisticOfCovariance<double>(double, double, double, double, double, double);

}  // namespace pctdiff
