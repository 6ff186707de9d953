/*
 * Reduces one group's rows to its event times, event counts and risk-weight sums under given
 * coefficients. summarizeGroup runs the chain: sort, predictors, distinct times, risk-set sums,
 * then removal of times without an event. Each step relies on the order the sort leaves, and the
 * intermediate arrays share one index per distinct time until COMB closes the gaps.
 */
#include "analysis/group_summaries.h"

#include <algorithm>
#include <cmath>

#include "analysis/data_file.h"
#include "analysis/risk_sets.h"
#include "numeric/column_major.h"

namespace pctdiff {

void rowPredictors(int n, int nef, const float* A, int LDA, const float* beta, float* eta) {
  ColMajor<const float> a(A, LDA);
  Vec1<const float> coefficient(beta);
  Vec1<float> predictor(eta);
  for (int j = 1; j <= n; ++j) {
    predictor(j) = 0.0f;
    for (int k = 1; k <= nef; ++k) {
      // The running sum is rounded to float after each term, so a different order of k can change
      // the last bits of eta.
      predictor(j) =
          static_cast<float>(predictor(j) + static_cast<double>(coefficient(k)) * a(j, k + 3));
    }
  }
}

std::vector<double> riskWeights(int n, const float* eta) {
  std::vector<double> weights(static_cast<std::size_t>(std::max(n, 0)));
  Vec1<const float> predictors(eta);
  for (int j = 1; j <= n; ++j)
    weights[static_cast<std::size_t>(j - 1)] = std::exp(static_cast<double>(predictors(j)));
  return weights;
}

// Compares each value with the last one stored, not with all earlier ones: 3, 3, 5, 8 gives 3, 5,
// 8 with nb = 3, but unsorted 3, 5, 3 would give three entries too.
void RANK(int n, int m, int k, const float* A, float* B, int& nb) {
  static_cast<void>(m);
  ColMajor<const float> a(A, n);
  Vec1<float> b(B);
  b(1) = a(1, k);
  nb = 1;
  for (int j = 1; j <= n; ++j) {
    if (a(j, k) != b(nb)) {
      ++nb;
      b(nb) = a(j, k);
    }
  }
}

void YDCOM(
    int n, int m, int K, const float* u, const float* A, float* d, float* s0, const float* eta) {
  static_cast<void>(m);
  std::fill(d, d + std::max(n, 0), 0.0f);
  std::fill(s0, s0 + std::max(n, 0), 0.0f);
  const std::vector<double> weights = riskWeights(n, eta);
  // The null s1 and nef = 0 switch off the covariate sums, so just the first K entries of d and s0
  // are written.
  riskSetSums(n, 0, A, std::max(n, 1), weights.data(), K, u, d, s0, nullptr, 1);
}

void COMB(int n,
          int K,
          const float* u,
          float* v,
          int& KE,
          const float* s0,
          const float* d,
          float* dPrime,
          float* s0Prime) {
  static_cast<void>(n);
  Vec1<const float> times(u);
  Vec1<const float> riskSum(s0);
  Vec1<const float> events(d);
  Vec1<float> eventTimes(v);
  Vec1<float> eventCounts(dPrime);
  Vec1<float> eventRiskSum(s0Prime);
  KE = 0;
  for (int i = 1; i <= K; ++i) {
    // With u = 2, 4, 7 and d = 1, 0, 2 this keeps v = 2, 7 and dPrime = 1, 2, with KE = 2.
    if (events(i) != 0.0f) {
      ++KE;
      eventTimes(KE) = times(i);
      eventCounts(KE) = events(i);
      eventRiskSum(KE) = riskSum(i);
    }
  }
}

void summarizeGroup(int n, int ncol, int nef, float* A, const float* beta, GroupSummary& summary) {
  summary.n = n;
  summary.KE = 0;
  // Since KE <= K <= n, room for n values suffices for every array here.
  const std::size_t room = static_cast<std::size_t>(std::max(n, 1));
  summary.eta.assign(room, 0.0f);
  summary.v.assign(room, 0.0f);
  summary.dPrime.assign(room, 0.0f);
  summary.s0Prime.assign(room, 0.0f);
  if (n <= 0) return;

  SORT(n, ncol, A);
  rowPredictors(n, nef, A, n, beta, summary.eta.data());

  std::vector<float> distinctTimes(room);
  std::vector<float> events(room);
  std::vector<float> riskSums(room);
  int K = 0;
  RANK(n, ncol, 1, A, distinctTimes.data(), K);
  YDCOM(n, ncol, K, distinctTimes.data(), A, events.data(), riskSums.data(), summary.eta.data());
  COMB(n,
       K,
       distinctTimes.data(),
       summary.v.data(),
       summary.KE,
       riskSums.data(),
       events.data(),
       summary.dPrime.data(),
       summary.s0Prime.data());
}

}  // namespace pctdiff
