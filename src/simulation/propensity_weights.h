#pragma once

#include <vector>

namespace pctdiff {

// Inverse probability of treatment weights for the simulated studies: the
// logistic regression of the group on the covariates (an intercept and the
// NEF columns), fitted by Newton-Raphson, and each row's weight the inverse
// of its fitted probability of being in the group it is in.
//
// | argument | shape      | meaning                                              |
// |----------|------------|------------------------------------------------------|
// | N        |            | rows, N >= 1                                         |
// | NEF      |            | covariates, NEF >= 0                                 |
// | X        | X(LDX,NEF) | the covariates, column-major                         |
// | LDX      |            | leading dimension of X, LDX >= N                     |
// | stratum  | stratum(N) | the group of each row, 1 or 2                        |
//
// Returns N weights, each 1 / P(own group | x) at the fitted coefficients
// (kPropensityIterations Newton steps at most, stopping when the change of
// the log-likelihood is below kPropensityTolerance relative). A covariate
// that is a linear combination of the others gets no coefficient. Groups
// that the covariates separate give weights that grow without bound, as
// the model says.
std::vector<double> inversePropensityWeights(
    int N, int NEF, const double* X, int LDX, const int* stratum);

// The iteration limit and the tolerance of the logistic fit: a logistic
// likelihood of a few covariates converges in under ten steps.
inline constexpr int kPropensityIterations = 50;
inline constexpr double kPropensityTolerance = 1.0e-12;

}  // namespace pctdiff
