#pragma once

namespace pctdiff {

// Inverse distribution functions that turn a uniform number U in (0, 1)
// into a draw of the named distribution. They are written here, in double
// precision, so that a simulated sample is the same on every platform.
// U outside (0, 1) is not allowed.

// Exponential with rate 1: -log(1 - U).
double exponentialQuantile(double U);

// Weibull with cumulative hazard (t / SCALE)^SHAPE: SCALE * (-log(1 - U))^(1 / SHAPE).
// SCALE and SHAPE must be positive.
double weibullQuantile(double U, double scale, double shape);

// Uniform on (LOW, HIGH): LOW + U * (HIGH - LOW).
double uniformQuantile(double U, double low, double high);

// Standard normal: the x with Phi(x) = U. A rational start (Abramowitz and
// Stegun 26.2.23, error below 4.5e-4) is refined by Halley steps on the
// tail probability 0.5 * erfc(|x| / sqrt(2)), which keeps full relative
// accuracy far into either tail; the result agrees with the exact quantile
// to a few units in the last place of a double.
double normalQuantile(double U);

// The standard normal upper tail 1 - Phi(X) = 0.5 erfc(X / sqrt(2)), with
// full relative accuracy far into it.
double normalUpperTail(double x);

// Bernoulli with success probability PROB: 1 when U < PROB, otherwise 0.
double bernoulliQuantile(double U, double prob);

}  // namespace pctdiff
