#include "numeric/distributions.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>

#include "numeric/error_hooks.h"
#include "numeric/quiet_math_policy.h"

namespace pctdiff {

namespace {

// Boost reports every failure by its return value, never by an exception:
// domain errors and poles give NaN, overflow gives an infinity, and a root
// finder that runs out of iterations returns its last estimate and sets
// errno to EDOM, which CHIIN turns into its convergence warning.
using ChiSquared = boost::math::chi_squared_distribution<double, QuietMathPolicy>;
using Normal = boost::math::normal_distribution<double, QuietMathPolicy>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The double nearest the shortest decimal text that reads back as X: a
// probability typed as 0.95 is taken as 0.95, not as the binary value
// 0.949999988... that single precision stores for it.
double decimalValue(float X) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, X);
  double value = X;
  std::from_chars(text, written.ptr, value);
  return value;
}

// X rounded to seven significant decimal digits, the precision a single
// precision result carries.
double sevenDigits(double X) {
  if (!std::isfinite(X)) return X;
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, X, std::chars_format::general, 7);
  double value = X;
  std::from_chars(text, written.ptr, value);
  return value;
}

}  // namespace

float CHIIN(float P, float DF) {
  report::push("CHIIN");
  bool valid = true;
  if (!(P > 0.0f && P < 1.0f)) {
    report::parR(1, P);
    report::mes(5, 2, "The input probability, P = %(R1), must be in the open interval (0.0, 1.0).");
    valid = false;
  }
  if (!(DF >= 0.5f)) {
    report::parR(1, DF);
    report::mes(5, 3, "The degrees of freedom, DF = %(R1), must be greater than or equal to 0.5.");
    valid = false;
  }
  if (!valid) {
    report::pop("CHIIN");
    return std::numeric_limits<float>::quiet_NaN();
  }

  errno = 0;
  const double quantile = boost::math::quantile(ChiSquared(DF), decimalValue(P));
  const bool converged = errno != EDOM;
  if (!std::isfinite(quantile)) {
    report::parR(1, P);
    report::parR(2, DF);
    report::mes(5,
                4,
                "Unable to bracket the value of the inverse chi-square at P = %(R1) with DF = "
                "%(R2).");
    report::pop("CHIIN");
    return std::numeric_limits<float>::quiet_NaN();
  }
  if (!converged) {
    report::mes(
        4, 1, "Over 100 iterations have occurred without convergence.  Convergence is assumed.");
  }
  report::pop("CHIIN");
  return static_cast<float>(sevenDigits(quantile));
}

float ANORDF(float X) {
  if (std::isnan(X)) return static_cast<float>(kNaN);
  if (std::isinf(X)) return X > 0.0f ? 1.0f : 0.0f;
  return static_cast<float>(boost::math::cdf(Normal(), X));
}

float ANORIN(float P) {
  if (P == 0.0f) return -std::numeric_limits<float>::infinity();
  if (P == 1.0f) return std::numeric_limits<float>::infinity();
  if (!(P > 0.0f && P < 1.0f)) return static_cast<float>(kNaN);
  return static_cast<float>(boost::math::quantile(Normal(), static_cast<double>(P)));
}

}  // namespace pctdiff
