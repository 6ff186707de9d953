#include "simulation/marginal_truth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "numeric/uniform_stream.h"
#include "simulation/inverse_cdf.h"

namespace pctdiff {
namespace {

using Kind = SimulatedCovariate::Kind;

// One binary covariate with P(1) = q and coefficient b: the marginal
// survival is q S0(t)^exp(b) + (1 - q) S0(t) in closed form, and with the
// baselines below so is its restricted mean: for S0(t) = exp(-c t^k),
//   k = 1:   (1 - exp(-c tau)) / c,
//   k = 2:   sqrt(pi) erf(sqrt(c) tau) / (2 sqrt(c)),
//   k = 1/2: 2 (1 - exp(-c sqrt(tau)) (1 + c sqrt(tau))) / c^2,
// the last with the infinite slope of t^(1/2) at 0.
double closedFormRestrictedMean(double c, double shape, double tau) {
  if (shape == 1.0) return (1.0 - std::exp(-c * tau)) / c;
  if (shape == 2.0)
    return std::sqrt(std::numbers::pi) * std::erf(std::sqrt(c) * tau) / (2.0 * std::sqrt(c));
  const double root = c * std::sqrt(tau);
  return 2.0 * (1.0 - std::exp(-root) * (1.0 + root)) / (c * c);
}

TEST(MarginalTruth, ABinaryCovariateMixesTwoCurvesInClosedForm) {
  const double q = 0.3;
  const double b = -0.8;
  const std::vector<SimulatedCovariate> covariates = {{Kind::kBernoulli, q, b}};
  const LinearPredictorLaw law = populationLaw(covariates);
  for (const GroupBaseline baseline :
       {GroupBaseline{10.0, 1.0}, GroupBaseline{40.0, 2.0}, GroupBaseline{5.0, 0.5}}) {
    SCOPED_TRACE(baseline.shape);
    auto survival = [&](double t) {
      const double s0 = std::exp(-std::pow(t / baseline.scale, baseline.shape));
      return q * std::pow(s0, std::exp(b)) + (1.0 - q) * s0;
    };
    for (const double t : {0.0, 0.1, 3.0, 17.5, 60.0}) {
      EXPECT_NEAR(lawSurvival(baseline, law, t), survival(t), 1e-14) << "t = " << t;
    }
    for (const double p : {0.05, 0.25, 0.5, 0.9}) {
      const double t = lawPercentile(baseline, law, p);
      EXPECT_NEAR(survival(t), 1.0 - p, 1e-13) << "p = " << p;
    }
    const double c = std::pow(baseline.scale, -baseline.shape);
    for (const double tau : {0.5, 8.0, 45.0}) {
      const double expected = q * closedFormRestrictedMean(c * std::exp(b), baseline.shape, tau) +
                              (1.0 - q) * closedFormRestrictedMean(c, baseline.shape, tau);
      EXPECT_NEAR(lawRestrictedMean(baseline, law, tau), expected, 1e-10 * expected)
          << "tau = " << tau;
    }
    EXPECT_EQ(lawRestrictedMean(baseline, law, 0.0), 0.0);
  }
}

// A normal covariate with coefficient times SD equal to s: for a small
// cumulative hazard H the survival is the series
//   E[exp(-H e^(s U))] = sum over n of (-H)^n / n! exp(n^2 s^2 / 2),
// from the normal's moment generating function; the mean of the normal
// takes no part (the model acts on x - mean).
TEST(MarginalTruth, ANormalCovariateAgreesWithTheMomentSeries) {
  const double coefficient = 0.25;
  const double sd = 2.0;  // s = 0.5
  const std::vector<SimulatedCovariate> covariates = {{Kind::kNormal, sd, coefficient, 2005.0}};
  const LinearPredictorLaw law = populationLaw(covariates);
  EXPECT_DOUBLE_EQ(law.sd, 0.5);
  const GroupBaseline baseline{40.0, 1.5};
  for (const double hazard : {0.001, 0.02, 0.06}) {
    const double t = baseline.scale * std::pow(hazard, 1.0 / baseline.shape);
    double series = 0.0;
    double term = 1.0;  // (-H)^n / n!
    for (int n = 0; n < 30; ++n) {
      series += term * std::exp(n * n * 0.125);
      term *= -hazard / (n + 1);
    }
    EXPECT_NEAR(lawSurvival(baseline, law, t), series, 1e-14) << "H = " << hazard;
  }
}

// The model's covariates (two normals and a binary one, and the same with
// an age and a calendar year far from 0): the quadrature against the mean
// over 200,000 covariate draws of the conditional survival, at times from
// the start to the tail. The draws' standard error is at most 1.2e-3.
TEST(MarginalTruth, TheScenariosCovariatesAgreeWithAMonteCarloMean) {
  const std::vector<std::vector<SimulatedCovariate>> models = {
      {{Kind::kNormal, 1.0, 0.5}, {Kind::kBernoulli, 0.5, -0.6}, {Kind::kNormal, 1.0, 0.3}},
      {{Kind::kNormal, 10.0, 0.05, 60.0},
       {Kind::kBernoulli, 0.5, -0.6},
       {Kind::kNormal, 5.0, 0.06, 2005.0}}};
  const GroupBaseline baseline{28.0, 1.2};
  constexpr int kDraws = 200000;
  const double times[] = {2.0, 15.0, 28.0, 60.0, 120.0};
  for (const std::vector<SimulatedCovariate>& covariates : models) {
    const LinearPredictorLaw law = populationLaw(covariates);
    double sums[std::size(times)] = {};
    UniformStream uniforms(20240528);
    for (int d = 0; d < kDraws; ++d) {
      double eta = 0.0;
      for (const SimulatedCovariate& covariate : covariates) {
        const double U = uniforms.next();
        const double x = covariate.kind == Kind::kBernoulli
                             ? bernoulliQuantile(U, covariate.parameter)
                             : covariate.mean + covariate.parameter * normalQuantile(U);
        eta += covariate.coefficient * (x - covariate.mean);
      }
      for (std::size_t i = 0; i < std::size(times); ++i) {
        sums[i] += std::exp(-std::pow(times[i] / baseline.scale, baseline.shape) * std::exp(eta));
      }
    }
    for (std::size_t i = 0; i < std::size(times); ++i) {
      EXPECT_NEAR(lawSurvival(baseline, law, times[i]), sums[i] / kDraws, 5e-3)
          << "t = " << times[i];
    }
  }
}

// At a profile the law is one point and the curve the conditional one:
// its percentile is the closed form of truePercentile.
TEST(MarginalTruth, APointLawGivesTheConditionalCurve) {
  const std::vector<SimulatedCovariate> covariates = {{Kind::kNormal, 1.0, 0.5},
                                                      {Kind::kBernoulli, 0.5, -0.6}};
  const std::vector<float> z = {1.5f, 1.0f};
  const GroupBaseline baseline{28.0, 1.2};
  const LinearPredictorLaw law = pointLaw(covariates, z);
  for (const double p : {0.25, 0.5}) {
    const auto level = static_cast<float>(p);
    EXPECT_NEAR(lawPercentile(baseline, law, p),
                truePercentile(baseline, covariates, z, level),
                1e-12 * truePercentile(baseline, covariates, z, level));
  }
}

TEST(MarginalTruth, TooManyBinaryCovariatesAreRefused) {
  const std::vector<SimulatedCovariate> many(kMaxBernoulliCovariates + 1,
                                             {Kind::kBernoulli, 0.5, 0.1});
  EXPECT_THROW(populationLaw(many), std::invalid_argument);
}

}  // namespace
}  // namespace pctdiff
