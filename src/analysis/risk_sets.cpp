/*
 * Forms the risk-set sums at all K times in one backward pass, adding each row once to running
 * totals. Both the rows and u must ascend in time, or rows would be missed.
 */
#include "analysis/risk_sets.h"

#include <vector>

#include "numeric/column_major.h"

namespace pctdiff {

void riskSetSums(int n,
                 int nef,
                 const float* A,
                 int LDA,
                 const double* w,
                 int K,
                 const float* u,
                 float* d,
                 float* s0,
                 float* s1,
                 int LDS1) {
  ColMajor<const float> a(A, LDA);
  Vec1<const double> weight(w);
  Vec1<float> riskSumOut(s0);
  Vec1<const float> times(u);
  // A null s1 turns the covariate sums off whatever nef is.
  const int covariates = s1 == nullptr ? 0 : nef;
  std::vector<double> sums(static_cast<std::size_t>(covariates > 0 ? covariates : 0) + 1, 0.0);
  double riskSum = 0.0;
  // j is not reset between times, so rows stay in the risk set. Row times 1, 2, 2, 5 with u = 1,
  // 2, 5 add row 4, then rows 3 and 2, then row 1.
  int j = n;
  for (int i = K; i >= 1; --i) {
    float eventCount = 0.0f;
    for (; j >= 1 && a(j, 1) >= times(i); --j) {
      riskSum += weight(j);
      for (int k = 1; k <= covariates; ++k) {
        sums[static_cast<std::size_t>(k)] += weight(j) * static_cast<double>(a(j, k + 3));
      }
      // Only the rows added at u(i) can have time u(i).
      if (a(j, 2) == 0.0f && a(j, 1) == times(i)) eventCount += 1.0f;
    }
    riskSumOut(i) = static_cast<float>(riskSum);
    if (d != nullptr) d[i - 1] = eventCount;
    if (covariates > 0) {
      ColMajor<float> weightedSum(s1, LDS1);
      for (int k = 1; k <= covariates; ++k) {
        weightedSum(i, k) = static_cast<float>(sums[static_cast<std::size_t>(k)]);
      }
    }
  }
}

}  // namespace pctdiff
