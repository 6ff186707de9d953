/*
 * Fits a logistic regression of group membership on the covariates by Newton steps and returns for
 * each row the inverse of its estimated probability of being in its own group. Each pass computes
 * the probabilities, log-likelihood, score and information at the current coefficients, then
 * either stops or solves for the next step. The semidefinite factorization lets the fit go on when
 * covariate columns are linearly dependent.
 */
#include "simulation/propensity_weights.h"

#include <cmath>
#include <cstddef>
#include <memory>

#include "engine/semidefinite_cholesky.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// A column of the information is taken as dependent when what remains of
// its diagonal, after the columns before it are projected out, is below
// this fraction of the diagonal itself.
constexpr double kDependence = 1.0e-10;

}  // namespace

// X is column-major with N rows of NEF covariates, and LDX is its leading dimension. A STRATUM of
// 1 means group 1 and any other value the other group.
std::vector<double> inversePropensityWeights(
    int N, int NEF, const double* X, int LDX, const int* stratum) {
  const int P = NEF + 1;
  const auto cells = static_cast<std::size_t>(P) * static_cast<std::size_t>(P);
  ColMajor<const double> x(X, LDX);
  // Row i's design vector: 1, then its covariates.
  const auto design = [&](int i, int k) { return k == 0 ? 1.0 : x(i + 1, k); };
  std::vector<double> beta(static_cast<std::size_t>(P), 0.0);
  std::vector<double> score(static_cast<std::size_t>(P));
  std::vector<double> information(cells);
  std::vector<double> factor(cells);
  std::vector<double> diagonal(static_cast<std::size_t>(P));
  const std::unique_ptr<bool[]> dependent = std::make_unique<bool[]>(static_cast<std::size_t>(P));
  std::vector<double> probability(static_cast<std::size_t>(N));
  // Minus infinity makes the first difference infinite, so the first pass cannot be taken for
  // convergence.
  double previous = -HUGE_VAL;
  for (int iteration = 0; iteration <= kPropensityIterations; ++iteration) {
    std::fill(score.begin(), score.end(), 0.0);
    std::fill(information.begin(), information.end(), 0.0);
    double loglik = 0.0;
    for (int i = 0; i < N; ++i) {
      double eta = 0.0;
      for (int k = 0; k < P; ++k) eta += beta[static_cast<std::size_t>(k)] * design(i, k);
      // P(group 1 | x), and the log-likelihood without overflow.
      const double p = 1.0 / (1.0 + std::exp(-eta));
      probability[static_cast<std::size_t>(i)] = p;
      const double y = stratum[i] == 1 ? 1.0 : 0.0;
      // Both branches equal log(1 + exp(eta)). At eta = 800 exp(eta) would overflow, while the
      // first branch gives 800.
      loglik +=
          y * eta - (eta > 0.0 ? eta + std::log1p(std::exp(-eta)) : std::log1p(std::exp(eta)));
      const double variance = p * (1.0 - p);
      for (int k = 0; k < P; ++k) {
        score[static_cast<std::size_t>(k)] += (y - p) * design(i, k);
        // Only the entries with j >= k are summed, as the matrix is symmetric.
        for (int j = k; j < P; ++j) {
          information[static_cast<std::size_t>(k) * P + j] +=
              variance * design(i, k) * design(i, j);
        }
      }
    }
    // The test comes before the update, so on leaving the loop the probabilities belong to the
    // current coefficients. The last permitted pass only refreshes them.
    if (iteration == kPropensityIterations ||
        std::fabs(loglik - previous) <= kPropensityTolerance * std::fabs(loglik)) {
      break;
    }
    previous = loglik;
    for (int k = 0; k < P; ++k) {
      // The original diagonal is handed over beside the matrix as the scale for the dependence
      // threshold.
      diagonal[static_cast<std::size_t>(k)] = information[static_cast<std::size_t>(k) * P + k];
    }
    factorSemidefinite(
        P, information.data(), P, diagonal.data(), kDependence, factor.data(), dependent.get());
    // The score goes in as the right-hand side and comes back as the Newton step.
    solveSemidefinite(P, factor.data(), P, dependent.get(), score.data());
    for (int k = 0; k < P; ++k)
      beta[static_cast<std::size_t>(k)] += score[static_cast<std::size_t>(k)];
  }
  std::vector<double> weight(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    const double p = probability[static_cast<std::size_t>(i)];
    // With p = 0.25, a row of group 1 gets weight 4 and a row of the other group 1 / 0.75, about
    // 1.33.
    weight[static_cast<std::size_t>(i)] = 1.0 / (stratum[i] == 1 ? p : 1.0 - p);
  }
  return weight;
}

}  // namespace pctdiff
