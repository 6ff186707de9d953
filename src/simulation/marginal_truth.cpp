/*
 * Computes the true survival, percentile times and restricted mean of a simulated group by
 * numerical integration instead of simulation. pointLaw or populationLaw first reduces the
 * covariates to a distribution of the linear predictor. lawSurvival averages the survival over
 * that distribution, and the other two build on it: lawPercentile inverts it by bisection and
 * lawRestrictedMean integrates it over time. The only shared state is the quadrature rule, which
 * is built once and then only read.
 */
#include "simulation/marginal_truth.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace pctdiff {

namespace {

using Kind = SimulatedCovariate::Kind;

// The five-point Gauss-Legendre rule on (-1, 1): nodes and weights in
// closed form.
struct GaussLegendre5 {
  // weight[i] belongs to node[i], with the nodes in ascending order.
  std::array<double, 5> node;
  std::array<double, 5> weight;
};

// Built on the first call and kept. The weights sum to 2, the length of (-1, 1), so multiplying by
// half a panel's width gives the integral over that panel.
const GaussLegendre5& gaussLegendre5() {
  static const GaussLegendre5 rule = [] {
    const double inner = std::sqrt(5.0 - 2.0 * std::sqrt(10.0 / 7.0)) / 3.0;
    const double outer = std::sqrt(5.0 + 2.0 * std::sqrt(10.0 / 7.0)) / 3.0;
    const double innerWeight = (322.0 + 13.0 * std::sqrt(70.0)) / 900.0;
    const double outerWeight = (322.0 - 13.0 * std::sqrt(70.0)) / 900.0;
    return GaussLegendre5{{-outer, -inner, 0.0, inner, outer},
                          {outerWeight, innerWeight, 128.0 / 225.0, innerWeight, outerWeight}};
  }();
  return rule;
}

// The integral of F over (LOW, HIGH) by the five-point rule in PANELS
// panels of equal width.
template <typename F>
double compositeGaussLegendre(const F& f, double low, double high, int panels) {
  const GaussLegendre5& rule = gaussLegendre5();
  const double half = 0.5 * (high - low) / panels;
  double sum = 0.0;
  for (int panel = 0; panel < panels; ++panel) {
    // Panel centres lie an odd number of half-widths from LOW: over (-12, 12) in 96 panels, half
    // is 0.125 and the first centre -11.875.
    const double centre = low + (2 * panel + 1) * half;
    for (std::size_t i = 0; i < rule.node.size(); ++i) {
      sum += rule.weight[i] * f(centre + half * rule.node[i]);
    }
  }
  return half * sum;
}

// The normal term's integration range in standard deviations and its
// panels (width 1/4).
constexpr double kNormalSpan = 12.0;
// Tied to the span: 2 * 12 / 96 = 0.25. A wider span needs more panels to keep that width.
constexpr int kNormalPanels = 96;
// Panels of the restricted mean's integral in w = sqrt(t / tau).
constexpr int kRestrictedMeanPanels = 256;
// The bisection of a percentile stops at this relative width.
constexpr double kPercentileTolerance = 1e-14;
constexpr int kMaxBisections = 2000;

}  // namespace

// Z needs at least one value per covariate. The spread of 0 sends lawSurvival down its closed-form
// branch.
LinearPredictorLaw pointLaw(const std::vector<SimulatedCovariate>& covariates,
                            const std::vector<float>& z) {
  double eta = 0.0;
  for (std::size_t k = 0; k < covariates.size(); ++k) {
    eta += covariates[k].coefficient * (static_cast<double>(z[k]) - covariates[k].mean);
  }
  return {{eta}, {1.0}, 0.0};
}

// Starts from one atom at 0 with weight 1. Normal covariates add only variance (spreads 0.3 and
// 0.4 give sd 0.5); any other kind is treated as Bernoulli and doubles the atoms.
LinearPredictorLaw populationLaw(const std::vector<SimulatedCovariate>& covariates) {
  LinearPredictorLaw law{{0.0}, {1.0}, 0.0};
  double variance = 0.0;
  int bernoulli = 0;
  for (const SimulatedCovariate& covariate : covariates) {
    if (covariate.kind == Kind::kNormal) {
      const double spread = covariate.coefficient * covariate.parameter;
      variance += spread * spread;
      continue;
    }
    // The doubling is why the number is limited: 16 such covariates already make 65536 atoms, each
    // of which lawSurvival has to work through.
    if (++bernoulli > kMaxBernoulliCovariates) {
      throw std::invalid_argument("too many Bernoulli covariates for the marginal truth");
    }
    // Each atom splits into the covariate's two values.
    LinearPredictorLaw split{{}, {}, 0.0};
    // A covariate with probability 0.3, mean 0.3 and coefficient 1 turns the atom 0 into -0.3 with
    // weight 0.7 and 0.7 with weight 0.3. The weights still sum to 1.
    for (std::size_t a = 0; a < law.offsets.size(); ++a) {
      for (const double x : {0.0, 1.0}) {
        const double probability = x == 1.0 ? covariate.parameter : 1.0 - covariate.parameter;
        split.offsets.push_back(law.offsets[a] + covariate.coefficient * (x - covariate.mean));
        split.weights.push_back(law.weights[a] * probability);
      }
    }
    law.offsets = std::move(split.offsets);
    law.weights = std::move(split.weights);
  }
  law.sd = std::sqrt(variance);
  return law;
}

double lawSurvival(const GroupBaseline& baseline, const LinearPredictorLaw& law, double t) {
  const double hazard = baselineCumulativeHazard(baseline, t);
  double survival = 0.0;
  for (std::size_t a = 0; a < law.offsets.size(); ++a) {
    const double offset = law.offsets[a];
    double atom = 0.0;
    // The exact comparison is meant: without normal covariates the variance stays at 0 and so does
    // its root. One exponential then replaces 480 evaluations.
    if (law.sd == 0.0) {
      atom = std::exp(-hazard * std::exp(offset));
    } else {
      // The standard normal density times the conditional survival.
      const double density = std::numbers::inv_sqrtpi / std::numbers::sqrt2;
      atom = compositeGaussLegendre(
          [&](double u) {
            return density * std::exp(-0.5 * u * u - hazard * std::exp(offset + law.sd * u));
          },
          -kNormalSpan,
          kNormalSpan,
          kNormalPanels);
    }
    survival += law.weights[a] * atom;
  }
  return survival;
}

double lawPercentile(const GroupBaseline& baseline, const LinearPredictorLaw& law, double p) {
  const double level = 1.0 - p;
  double low = 0.0;
  double high = baseline.scale;
  // Doubles until the percentile is bracketed, with survival above the level at `low` and not
  // above it at `high`. With scale 10 and a percentile at 35, this ends with low = 20 and high =
  // 40. The scale must be positive, or doubling gets nowhere.
  while (lawSurvival(baseline, law, high) > level) {
    low = high;
    high *= 2.0;
  }
  // While `low` is still 0 the relative width stays at 1, so a percentile far below the scale
  // first takes halvings just to leave 0. The step limit bounds the loop in any case.
  for (int step = 0; step < kMaxBisections && high - low > kPercentileTolerance * high; ++step) {
    const double middle = 0.5 * (low + high);
    (lawSurvival(baseline, law, middle) > level ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

double lawRestrictedMean(const GroupBaseline& baseline, const LinearPredictorLaw& law, double tau) {
  // A horizon of 0 or less has no area under the curve.
  if (tau <= 0.0) return 0.0;
  // t = tau w^2, dt = 2 tau w dw.
  return compositeGaussLegendre(
      [&](double w) { return 2.0 * tau * w * lawSurvival(baseline, law, tau * w * w); },
      0.0,
      1.0,
      kRestrictedMeanPanels);
}

}  // namespace pctdiff
