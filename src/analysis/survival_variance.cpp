#include "analysis/survival_variance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/group_summaries.h"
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
  ColMajor<const float> a(A, n);
  Vec1<const float> times(v);
  Vec1<const float> predictors(eta);
  Vec1<float> riskSum(s0);
  ColMajor<float> weightedSum(s1, n);
  ColMajor<float> mean(e, n);
  const std::size_t rows = static_cast<std::size_t>(std::max(n, 0));
  std::fill(s0, s0 + rows, 0.0f);
  std::fill(s1, s1 + rows * static_cast<std::size_t>(std::max(nef, 0)), 0.0f);
  std::fill(e, e + rows * static_cast<std::size_t>(std::max(nef, 0)), 0.0f);
  std::vector<double> weights(rows);
  Vec1<double> weight(weights.data());
  for (int j = 1; j <= n; ++j) weight(j) = std::exp(static_cast<double>(predictors(j)));
  std::vector<double> sums(static_cast<std::size_t>(std::max(nef, 0)) + 1);
  const auto store = [&](int i) {
    riskSum(i) = static_cast<float>(sums[0]);
    for (int k = 1; k <= nef; ++k) {
      weightedSum(i, k) = static_cast<float>(sums[static_cast<std::size_t>(k)]);
      // The means are the ratios of the complete sums.
      if (riskSum(i) != 0.0f) {
        mean(i, k) = static_cast<float>(static_cast<double>(weightedSum(i, k)) / riskSum(i));
      }
    }
  };
  const auto add = [&](int j) {
    sums[0] += weight(j);
    for (int k = 1; k <= nef; ++k) {
      sums[static_cast<std::size_t>(k)] += weight(j) * static_cast<double>(a(j, k + 3));
    }
  };
  if (isNonDecreasing(n, a.at(1, 1)) && isIncreasing(KE, v)) {
    // Rows sorted by time: the risk sets are nested suffixes, walked once
    // from the last event time down.
    int j = n;
    for (int i = KE; i >= 1; --i) {
      for (; j >= 1 && a(j, 1) >= times(i); --j) add(j);
      store(i);
    }
    return;
  }
  for (int i = 1; i <= KE; ++i) {
    std::fill(sums.begin(), sums.end(), 0.0);
    for (int j = 1; j <= n; ++j) {
      if (a(j, 1) >= times(i)) add(j);
    }
    store(i);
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

  Vec1<const float> cumulative(H);
  Vec1<const float> survival(S);
  Vec1<const float> covariate(z);
  Vec1<const float> riskSum(riskSums.data());
  ColMajor<const float> mean(means.data(), std::max(n, 1));
  ColMajor<const float> covariance(V, LDV);
  ColMajor<float> distance(G, LDG);
  Vec1<float> quadraticForm(QF);
  Vec1<float> variance(VS);

  float baseline = 0.0f;  // VA(i), carried from one event time to the next
  float previousH = 0.0f;
  for (int i = 1; i <= KE; ++i) {
    const float deltaH = cumulative(i) - previousH;
    previousH = cumulative(i);
    baseline = static_cast<float>(baseline + static_cast<double>(deltaH) / riskSum(i));
    for (int k = 1; k <= nef; ++k) {
      const double previous = i > 1 ? distance(i - 1, k) : 0.0;
      distance(i, k) =
          static_cast<float>(previous + (static_cast<double>(covariate(k)) - mean(i, k)) *
                                            static_cast<double>(deltaH));
    }
    double form = 0.0;
    for (int k = 1; k <= nef; ++k) {
      for (int l = 1; l <= nef; ++l) {
        form += static_cast<double>(distance(i, l)) * covariance(l, k) * distance(i, k);
      }
    }
    quadraticForm(i) = static_cast<float>(form);
    const double s = survival(i);
    variance(i) = static_cast<float>(s * s * std::exp(2.0 * LPZ) *
                                     (static_cast<double>(baseline) + quadraticForm(i)));
  }
}

}  // namespace pctdiff
