/*
 * Computes the chi-squared quantile through Boost, after screening both arguments.
 */
#include "numeric/chi_squared.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <limits>

#include "numeric/quiet_math_policy.h"

namespace pctdiff {

double chiSquaredQuantile(double P, double DF) {
  // Negated comparisons also reject a NaN argument, since ordering tests on NaN are false.
  if (!(P > 0.0 && P < 1.0) || !(DF > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  return boost::math::quantile(boost::math::chi_squared_distribution<double, QuietMathPolicy>(DF),
                               P);
}

}  // namespace pctdiff
