/*
 * Rebuilds one group's event-time summaries, and the variance of its survival estimate, from the
 * raw column-major matrix at each call. summarizeGroup sorts the rows, forms the predictors, then
 * hands the distinct times through YDCOM to COMB, which keeps the event times; survivalVariance
 * takes those times and predictors on through ESTIMATE. Sorting has to come first, since the later
 * steps read the rows as ascending in time. The sums over risk sets themselves come from the
 * engine's riskSetSums.
 */
#include "reference_routines.h"

#include <algorithm>
#include <vector>

#include "dialogue/data_file.h"
#include "engine/group_summaries.h"
#include "engine/risk_sets.h"
#include "engine/survival_variance.h"
#include "numeric/column_major.h"

namespace pctdiff::testing {

void YDCOM(
    int n, int m, int K, const float* u, const float* A, float* d, float* s0, const float* eta) {
  static_cast<void>(m);
  std::fill(d, d + std::max(n, 0), 0.0f);
  std::fill(s0, s0 + std::max(n, 0), 0.0f);
  const std::vector<double> weights = riskWeights(n, eta);
  // Covariate count 0 and a null s1 limit the call to event counts and weight sums; ESTIMATE does
  // the reverse and passes null for the counts.
  riskSetSums<float>(n, 0, A, std::max(n, 1), weights.data(), K, u, d, s0, nullptr, 1);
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
    // With u = 1, 2, 3 and d = 1, 0, 2, KE ends at 2 and v holds 1, 3. Time 2 is dropped, yet its
    // rows still weigh in the sum kept for time 1. Counts are whole numbers, so comparing with 0
    // exactly is enough.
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
  // An empty group still gets one zero element per array, so the vector sizes do not tell the
  // number of observations; n and KE do.
  const std::size_t room = static_cast<std::size_t>(std::max(n, 1));
  summary.eta.assign(room, 0.0f);
  summary.v.assign(room, 0.0f);
  summary.dPrime.assign(room, 0.0f);
  summary.s0Prime.assign(room, 0.0f);
  if (n <= 0) return;

  // The predictors are formed after the sort because eta(j) must belong to row j of the sorted
  // matrix, which is how riskWeights and riskSetSums pair them.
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
  riskSetSums<float>(
      n, nef, A, std::max(n, 1), weights.data(), KE, v, nullptr, s0, s1, std::max(n, 1));
  riskSetMeans(KE, nef, s0, s1, std::max(n, 1), e, std::max(n, 1));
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
  // Needs the risk sums ESTIMATE has just stored. The increments dH(i) it yields also drive the G
  // recursion in the next call, so this order is fixed.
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

}  // namespace pctdiff::testing
