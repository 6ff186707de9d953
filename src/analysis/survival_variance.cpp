#include "analysis/survival_variance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/group_summaries.h"
#include "analysis/risk_sets.h"
#include "numeric/column_major.h"

namespace pctdiff {

void ESTIMATE(int KE,
              int n,
              int nef,
              int m,
              const float* A,
              const float* v,
              float* s0,
              float* s1,
              float* e,
              const float* eta) {
  static_cast<void>(m);
  const std::size_t rows = static_cast<std::size_t>(std::max(n, 0));
  const std::size_t cells = rows * static_cast<std::size_t>(std::max(nef, 0));
  std::fill(s0, s0 + rows, 0.0f);
  std::fill(s1, s1 + cells, 0.0f);
  std::fill(e, e + cells, 0.0f);
  const std::vector<double> weights = riskWeights(n, eta);
  riskSetSums(n, nef, A, std::max(n, 1), weights.data(), KE, v, nullptr, s0, s1, std::max(n, 1));
  riskSetMeans(KE, nef, s0, s1, std::max(n, 1), e, std::max(n, 1));
}

void riskSetMeans(int KE, int nef, const float* s0, const float* s1, int LDS1, float* e, int LDE) {
  Vec1<const float> riskSum(s0);
  ColMajor<const float> weightedSum(s1, LDS1);
  ColMajor<float> mean(e, LDE);
  for (int i = 1; i <= KE; ++i) {
    // The means are the ratios of the rounded sums.
    if (riskSum(i) == 0.0f) continue;
    for (int k = 1; k <= nef; ++k) {
      mean(i, k) = static_cast<float>(static_cast<double>(weightedSum(i, k)) / riskSum(i));
    }
  }
}

void baselineVariance(int KE, const float* H, const float* s0, float* dH, float* VA) {
  Vec1<const float> cumulative(H);
  Vec1<const float> riskSum(s0);
  Vec1<float> increment(dH);
  Vec1<float> baseline(VA);
  float previousH = 0.0f;
  float previousVA = 0.0f;
  for (int i = 1; i <= KE; ++i) {
    increment(i) = cumulative(i) - previousH;
    previousH = cumulative(i);
    baseline(i) = static_cast<float>(previousVA + static_cast<double>(increment(i)) / riskSum(i));
    previousVA = baseline(i);
  }
}

void varianceUnderCovariates(int KE,
                             int nef,
                             const float* e,
                             int LDE,
                             const float* dH,
                             const float* VA,
                             const float* S,
                             const float* z,
                             float LPZ,
                             const float* V,
                             int LDV,
                             float* G,
                             int LDG,
                             float* QF,
                             float* VS) {
  Vec1<const float> increment(dH);
  Vec1<const float> baseline(VA);
  Vec1<const float> survival(S);
  Vec1<const float> covariate(z);
  ColMajor<const float> mean(e, LDE);
  ColMajor<const float> covariance(V, LDV);
  ColMajor<float> distance(G, LDG);
  Vec1<float> quadraticForm(QF);
  Vec1<float> variance(VS);
  const double scale = std::exp(2.0 * LPZ);
  for (int i = 1; i <= KE; ++i) {
    const double deltaH = increment(i);
    for (int k = 1; k <= nef; ++k) {
      const double previous = i > 1 ? distance(i - 1, k) : 0.0;
      distance(i, k) =
          static_cast<float>(previous + (static_cast<double>(covariate(k)) - mean(i, k)) * deltaH);
    }
    double form = 0.0;
    for (int k = 1; k <= nef; ++k) {
      for (int l = 1; l <= nef; ++l) {
        form += static_cast<double>(distance(i, l)) * covariance(l, k) * distance(i, k);
      }
    }
    quadraticForm(i) = static_cast<float>(form);
    const double s = survival(i);
    variance(i) =
        static_cast<float>(s * s * scale * (static_cast<double>(baseline(i)) + quadraticForm(i)));
  }
}

void survivalVariance(int KE,
                      int n,
                      int nef,
                      int m,
                      const float* A,
                      const float* v,
                      const float* eta,
                      const float* H,
                      const float* S,
                      const float* z,
                      float LPZ,
                      const float* V,
                      int LDV,
                      float* G,
                      int LDG,
                      float* QF,
                      float* VS) {
  const std::size_t rows = static_cast<std::size_t>(std::max(n, 1));
  const std::size_t cells = rows * static_cast<std::size_t>(std::max(nef, 1));
  std::vector<float> riskSums(rows);
  std::vector<float> weightedSums(cells);
  std::vector<float> means(cells);
  ESTIMATE(KE, n, nef, m, A, v, riskSums.data(), weightedSums.data(), means.data(), eta);
  std::vector<float> increments(rows);
  std::vector<float> baselines(rows);
  baselineVariance(KE, H, riskSums.data(), increments.data(), baselines.data());
  varianceUnderCovariates(KE,
                          nef,
                          means.data(),
                          std::max(n, 1),
                          increments.data(),
                          baselines.data(),
                          S,
                          z,
                          LPZ,
                          V,
                          LDV,
                          G,
                          LDG,
                          QF,
                          VS);
}

}  // namespace pctdiff
