#pragma once

// Reference implementations of special functions that the program itself no
// longer calls: the chi-squared distribution function (the inverse of CHIIN,
// against which the tests check the quantile), the complementary error
// function with its inverse, and the gamma function. Each is evaluated in
// double precision by Boost.Math and rounded to single precision; an
// argument outside the domain gives NaN, or the infinity that is the limit
// at an end point. None of them reports or throws.

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>

namespace pctdiff::testing {

namespace reference_detail {
// Every failure by its return value: NaN for a domain error or a pole, an
// infinity for an overflow.
namespace bmp = boost::math::policies;
using Quiet = bmp::policy<bmp::domain_error<bmp::ignore_error>,
                          bmp::pole_error<bmp::ignore_error>,
                          bmp::overflow_error<bmp::ignore_error>,
                          bmp::underflow_error<bmp::ignore_error>,
                          bmp::denorm_error<bmp::ignore_error>,
                          bmp::rounding_error<bmp::ignore_error>,
                          bmp::evaluation_error<bmp::ignore_error>,
                          bmp::indeterminate_result_error<bmp::ignore_error>>;
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
}  // namespace reference_detail

// Chi-squared distribution function with DF > 0 degrees of freedom; 0 for
// CHSQ <= 0, 1 for an infinite CHSQ, NaN for a NaN CHSQ or DF <= 0.
inline float CHIDF(float CHSQ, float DF) {
  using reference_detail::kNaN;
  if (std::isnan(CHSQ) || !(DF > 0.0f)) return kNaN;
  if (CHSQ <= 0.0f) return 0.0f;
  if (std::isinf(CHSQ)) return 1.0f;
  const boost::math::chi_squared_distribution<double, reference_detail::Quiet> distribution(DF);
  return static_cast<float>(boost::math::cdf(distribution, CHSQ));
}

// Complementary error function.
inline float ERFC(float X) {
  if (std::isnan(X)) return reference_detail::kNaN;
  return static_cast<float>(boost::math::erfc(static_cast<double>(X), reference_detail::Quiet()));
}

// Its inverse for 0 < X < 2; +infinity at 0, -infinity at 2, NaN elsewhere.
inline float ERFCI(float X) {
  if (X == 0.0f) return reference_detail::kInfinity;
  if (X == 2.0f) return -reference_detail::kInfinity;
  if (!(X > 0.0f && X < 2.0f)) return reference_detail::kNaN;
  return static_cast<float>(
      boost::math::erfc_inv(static_cast<double>(X), reference_detail::Quiet()));
}

// Gamma function; NaN at 0 and the negative integers, +infinity where the
// value exceeds the largest single-precision number.
inline float GAMMA(float X) {
  if (std::isnan(X)) return reference_detail::kNaN;
  if (X <= 0.0f && X == std::floor(X)) return reference_detail::kNaN;
  return static_cast<float>(boost::math::tgamma(static_cast<double>(X), reference_detail::Quiet()));
}

}  // namespace pctdiff::testing
