#include "simulation/inverse_cdf.h"

#include <cmath>

namespace pctdiff {

namespace {

constexpr double kSqrtHalf = 0.70710678118654752440;
constexpr double kInvSqrtTwoPi = 0.39894228040143267794;
// Halley steps after the rational start: the error goes from 4.5e-4 to
// below 1e-10 after the first and to rounding level after the second; the
// third makes sure of it in the far tails.
constexpr int kHalleySteps = 3;

// x >= 0 with 0.5 * erfc(x / sqrt(2)) = q, for 0 < q <= 0.5.
double upperTailQuantile(double q) {
  const double t = std::sqrt(-2.0 * std::log(q));
  double x = t - (2.515517 + t * (0.802853 + t * 0.010328)) /
                     (1.0 + t * (1.432788 + t * (0.189269 + t * 0.001308)));
  if (x < 0.0) x = 0.0;
  for (int step = 0; step < kHalleySteps; ++step) {
    const double tail = normalUpperTail(x);
    const double density = kInvSqrtTwoPi * std::exp(-0.5 * x * x);
    // The tail falls as x rises: f(x) = tail - q has derivative -density.
    const double ratio = (tail - q) / density;
    x += ratio / (1.0 - 0.5 * x * ratio);
  }
  return x;
}

}  // namespace

double exponentialQuantile(double U) {
  return -std::log1p(-U);
}

double weibullQuantile(double U, double scale, double shape) {
  return scale * std::pow(exponentialQuantile(U), 1.0 / shape);
}

double uniformQuantile(double U, double low, double high) {
  return low + U * (high - low);
}

double normalQuantile(double U) {
  if (U == 0.5) return 0.0;
  return U < 0.5 ? -upperTailQuantile(U) : upperTailQuantile(1.0 - U);
}

double normalUpperTail(double x) {
  return 0.5 * std::erfc(x * kSqrtHalf);
}

double bernoulliQuantile(double U, double prob) {
  return U < prob ? 1.0 : 0.0;
}

}  // namespace pctdiff
