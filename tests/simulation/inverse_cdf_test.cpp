/*
 * Checks the quantile functions that turn a uniform number into a normal, exponential, Weibull,
 * uniform or Bernoulli value. Most tests feed the quantile back through its distribution function,
 * written so that it keeps its digits in the tail under test; others compare with known values or
 * the single precision ANORIN. Tolerances are near rounding level, so a less accurate formula
 * fails even if it is mathematically equal.
 */
#include "simulation/inverse_cdf.h"

#include <gtest/gtest.h>

#include <cmath>

#include "numeric/distributions.h"

namespace pctdiff {
namespace {

// Uses erfc because 1 + erf would cancel to 0 far in the lower tail, where probabilities down to
// 1e-300 are tested.
double normalLowerTail(double x) {
  return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

struct QuantileCase {
  double U;
  double expected;  // the exact quantile to 16 or 17 digits
};

TEST(NormalQuantile, KnownQuantilesToDoublePrecisionAndSymmetry) {
  const QuantileCase cases[] = {
      {0.5, 0.0},
      {0.75, 0.6744897501960817},
      {0.9, 1.2815515655446004},
      {0.95, 1.6448536269514722},
      {0.975, 1.959963984540054},
      {0.99, 2.3263478740408408},
      {0.999, 3.090232306167813},
  };
  for (const QuantileCase& c : cases) {
    // The tolerance is absolute near 0 and grows with the quantile, so the case 0.5 does not
    // demand a relative match to 0.
    EXPECT_NEAR(normalQuantile(c.U), c.expected, 4e-15 * (1.0 + c.expected)) << "U = " << c.U;
    EXPECT_NEAR(normalQuantile(1.0 - c.U), -c.expected, 4e-15 * (1.0 + c.expected))
        << "U = " << 1.0 - c.U;
  }
}

TEST(NormalQuantile, InvertsTheDistributionFunctionIntoBothTails) {
  // Relative error in the smaller tail probability; the far tails are
  // where a quantile computed from the wrong tail loses its digits.
  const double lower[] = {1e-300, 1e-40, 1e-12, 1.1e-5, 0.0123, 0.2, 0.4999};
  for (const double U : lower) {
    EXPECT_NEAR(normalLowerTail(normalQuantile(U)) / U, 1.0, 1e-13) << "U = " << U;
  }
  const double upper[] = {0.5001, 0.8, 0.9876, 1.0 - 1.1e-5, 1.0 - 1e-12};
  for (const double U : upper) {
    const double tail = 1.0 - U;  // exact for U >= 0.5
    // By symmetry the lower tail at -x is the upper tail at x, which avoids subtracting from 1
    // again.
    EXPECT_NEAR(normalLowerTail(-normalQuantile(U)) / tail, 1.0, 1e-13) << "U = " << U;
  }
}

TEST(NormalQuantile, AgreesWithTheProgramsSinglePrecisionInverse) {
  for (int step = 1; step < 100; ++step) {
    const float P = static_cast<float>(step) / 100.0f;
    // Both functions get the same rounded P, so the difference is ANORIN's single precision error
    // and not that of P.
    EXPECT_NEAR(normalQuantile(P), ANORIN(P), 4e-7 * (1.0 + std::fabs(ANORIN(P)))) << "P = " << P;
  }
}

TEST(LifetimeQuantiles, InvertTheirDistributionFunctions) {
  const double probabilities[] = {1e-9, 0.0731, 0.5, 0.632, 0.97, 1.0 - 1e-12};
  for (const double U : probabilities) {
    // -expm1(-x) is 1 - exp(-x) without the cancellation that would spoil U = 1e-9.
    EXPECT_NEAR(-std::expm1(-exponentialQuantile(U)), U, 1e-15 * (1.0 + U)) << "U = " << U;
    const double t = weibullQuantile(U, 37.5, 1.7);
    EXPECT_NEAR(-std::expm1(-std::pow(t / 37.5, 1.7)), U, 1e-14) << "U = " << U;
  }
  // 1 - exp(-1) is reached at the scale whatever the shape.
  EXPECT_NEAR(weibullQuantile(1.0 - std::exp(-1.0), 40.0, 1.5), 40.0, 1e-12);
  EXPECT_NEAR(weibullQuantile(1.0 - std::exp(-1.0), 28.0, 0.6), 28.0, 1e-12);
  // 10 + 0.25 * (50 - 10) = 20.
  EXPECT_DOUBLE_EQ(uniformQuantile(0.25, 10.0, 50.0), 20.0);
}

TEST(BernoulliQuantile, OneExactlyBelowTheSuccessProbability) {
  EXPECT_EQ(bernoulliQuantile(0.2999999, 0.3), 1.0);
  // The comparison is strict: U equal to the probability gives 0, and so a probability of 0 gives
  // no ones.
  EXPECT_EQ(bernoulliQuantile(0.3, 0.3), 0.0);
  EXPECT_EQ(bernoulliQuantile(0.9, 0.3), 0.0);
  EXPECT_EQ(bernoulliQuantile(1e-16, 0.0), 0.0);
}

}  // namespace
}  // namespace pctdiff
