#pragma once

#include <vector>

#include "simulation/scenario.h"

namespace pctdiff {

// The true curves of the simulated model, averaged over a distribution of
// the linear predictor eta = sum of coefficient * (x - mean): a group's
// survival E[exp(-H0(t) exp(eta))], its percentile times and its restricted
// mean. For a profile z the distribution is the single point eta(z) (the
// conditional curve); for the scenario's covariates it is their
// population's (the marginal curve, the mean over the covariates of the
// conditional curves), which the standardized curve of a simulated study
// estimates: the study's own rows are a sample of that population.

// The distribution of eta: the atoms `offsets` with `weights` (summing to
// 1), each plus a normal term of standard deviation `sd` (0 for none).
// Independent normal covariates add their coefficient times their standard
// deviation in quadrature to `sd` (a sum of independent normals is
// normal); the Bernoulli covariates' 2^m combinations of values are the
// atoms.
struct LinearPredictorLaw {
  std::vector<double> offsets;
  std::vector<double> weights;
  double sd = 0.0;
};

// The law of eta at the profile Z (covariates.size() values): one atom.
LinearPredictorLaw pointLaw(const std::vector<SimulatedCovariate>& covariates,
                            const std::vector<float>& z);

// The law of eta over independent draws of COVARIATES. At most
// kMaxBernoulliCovariates Bernoulli covariates (std::invalid_argument
// beyond).
inline constexpr int kMaxBernoulliCovariates = 16;
LinearPredictorLaw populationLaw(const std::vector<SimulatedCovariate>& covariates);

// The survival at time T >= 0 of a group with BASELINE averaged over LAW:
// sum over the atoms a of weight(a) E[exp(-H0(T) exp(a + sd U))], U standard
// normal, the expectation by composite five-point Gauss-Legendre quadrature
// over |U| <= 12 in panels of width 1/4 (the integrand is analytic and
// bounded by the normal density, so the error is far below 1e-12).
double lawSurvival(const GroupBaseline& baseline, const LinearPredictorLaw& law, double t);

// The p-th percentile (0 < p < 1): the time at which lawSurvival falls to
// 1 - p, by bisection to a relative width of 1e-14 (the curve is
// continuous and strictly decreasing).
double lawPercentile(const GroupBaseline& baseline, const LinearPredictorLaw& law, double p);

// The restricted mean survival time to TAU >= 0, the integral of
// lawSurvival from 0 to TAU, by composite five-point Gauss-Legendre
// quadrature in w after t = TAU w^2 (which takes out the power t^shape of
// the baseline at 0), in 256 panels.
double lawRestrictedMean(const GroupBaseline& baseline, const LinearPredictorLaw& law, double tau);

}  // namespace pctdiff
