/*
 * Accumulates weighted risk-set sums for K times in one backward pass over n rows. Both the rows'
 * times in column 1 and u must ascend, since the row index j is never reset: each sum extends that
 * of the next later time.
 */
#include "engine/risk_sets.h"

#include <vector>

#include "numeric/column_major.h"
#include "numeric/small_buffer.h"

namespace pctdiff {

template <class Real>
void riskSetSums(int n,
                 int nef,
                 const Real* A,
                 int LDA,
                 const double* w,
                 int K,
                 const Real* u,
                 Real* d,
                 Real* s0,
                 Real* s1,
                 int LDS1) {
  ColMajor<const Real> a(A, LDA);
  Vec1<const double> weight(w);
  Vec1<Real> riskSumOut(s0);
  Vec1<const Real> times(u);
  // A null s1 turns the covariate sums off, whatever nef is.
  const int covariates = s1 == nullptr ? 0 : nef;
  // Slot 0 is unused, so that k can run from 1 as in the matrices.
  SmallBuffer<double, kInlineCovariates + 1> sums(
      static_cast<std::size_t>(covariates > 0 ? covariates : 0) + 1, 0.0);
  double riskSum = 0.0;
  int j = n;
  for (int i = K; i >= 1; --i) {
    Real eventCount = 0;
    // With row times 2, 3, 5, unit weights and u = 3, 5, i = 2 adds the row at 5 (sum 1) and i = 1
    // the row at 3 (sum 2); the row at 2 is never added.
    for (; j >= 1 && a(j, 1) >= times(i); --j) {
      riskSum += weight(j);
      for (int k = 1; k <= covariates; ++k) {
        sums[static_cast<std::size_t>(k)] += weight(j) * static_cast<double>(a(j, k + 3));
      }
      // Only the rows added at u(i) can have time u(i).
      if (a(j, 2) == 0 && a(j, 1) == times(i)) eventCount += 1;
    }
    // The running sum stays in double and only the stored copy is rounded, so float rounding does
    // not build up.
    riskSumOut(i) = static_cast<Real>(riskSum);
    if (d != nullptr) d[i - 1] = eventCount;
    if (covariates > 0) {
      ColMajor<Real> weightedSum(s1, LDS1);
      for (int k = 1; k <= covariates; ++k) {
        weightedSum(i, k) = static_cast<Real>(sums[static_cast<std::size_t>(k)]);
      }
    }
  }
}

template void riskSetSums<float>(
    int, int, const float*, int, const double*, int, const float*, float*, float*, float*, int);
template void riskSetSums<double>(int,
                                  int,
                                  const double*,
                                  int,
                                  const double*,
                                  int,
                                  const double*,
                                  double*,
                                  double*,
                                  double*,
                                  int);

}  // namespace pctdiff
