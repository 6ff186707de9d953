#pragma once

// The dialogue's group summaries and variance as the program first formed
// them at every query, routine by routine: the references against which the
// fitted study (built once, through summarizeEventTimes) is tested. Nothing
// outside the tests calls them.

#include <vector>

namespace pctdiff::testing {

// YDCOM(n, m, K, u, A, d, s0, eta): risk-set summaries at the K distinct
// times u(1..K) of the n by m group matrix A (time in column 1, converted
// status in column 2), whose rows are sorted by time; u ascends strictly.
// d(i) counts the rows with time exactly u(i) and status exactly 0; s0(i)
// sums exp(eta(j)) over the rows with time at least u(i), accumulated in
// double precision and rounded once when stored (riskSetSums). d and s0 have
// room for n values; all n are cleared first.
void YDCOM(
    int n, int m, int K, const float* u, const float* A, float* d, float* s0, const float* eta);

// COMB(n, K, u, v, KE, s0, d, dPrime, s0Prime): keeps the times with at least
// one event. v(1..KE), dPrime and s0Prime receive u, d and s0 at the entries
// where d is not 0, in their order; the arrays have room for n values.
void COMB(int n,
          int K,
          const float* u,
          float* v,
          int& KE,
          const float* s0,
          const float* d,
          float* dPrime,
          float* s0Prime);

// One group's event-time summaries for the current query.
struct GroupSummary {
  int n = 0;                   // observations of the group
  int KE = 0;                  // number of event times
  std::vector<float> eta;      // linear predictors, n values
  std::vector<float> v;        // event times v(1..KE), ascending
  std::vector<float> dPrime;   // events at v(i)
  std::vector<float> s0Prime;  // risk-weight sums at v(i)
};

// Sorts the n by ncol group matrix A by time with SORT (A stays sorted),
// forms eta(j) = sum over k of beta(k) * A(j, k + 3), accumulated in the
// order k = 1, 2, ..., and runs RANK, YDCOM and COMB. A group with n = 0 gives
// KE = 0.
void summarizeGroup(int n, int ncol, int nef, float* A, const float* beta, GroupSummary& summary);

// ESTIMATE(KE, n, nef, m, A, v, s0, s1, e, eta): risk-set weight sums and
// risk-weighted covariate means at the KE event times v(1..KE) of the n by m
// group matrix A (time in column 1, covariate k in column k + 3).
// s0(i) sums w = exp(eta(j)) over the rows j with A(j, 1) >= v(i); s1(i, k)
// sums w * A(j, k + 3) over the same rows and e(i, k) = s1(i, k) / s0(i).
// The rows must be sorted by time and v must ascend strictly; the sums come
// from riskSetSums, the means from riskSetMeans. s0 has room for n values,
// s1 and e are n by nef with leading dimension n; all n rows are cleared
// first and rows 1..KE filled.
void ESTIMATE(int KE,
              int n,
              int nef,
              int m,
              const float* A,
              const float* v,
              float* s0,
              float* s1,
              float* e,
              const float* eta);

// Variance of one group's survival estimate at its event times.
//
// A (n by m), v (KE event times) and eta are the group's matrix and summaries;
// H(1..KE) its cumulative baseline hazard and S(1..KE) its survival curve
// under the query's covariates z (nef values) with linear predictor LPZ;
// V (nef by nef, leading dimension LDV) the coefficient covariance.
// With dH(i) = H(i) - H(i-1) (H(0) = 0) and e the means of ESTIMATE:
//   VA(i) = VA(i-1) + dH(i) / s0(i),
//   G(i, k) = G(i-1, k) + (z(k) - e(i, k)) * dH(i),
//   QF(i) = sum over k, and inside l, of G(i, l) V(l, k) G(i, k),
//   VS(i) = S(i)^2 exp(2 LPZ) (VA(i) + QF(i)).
// Writes G (KE by nef, leading dimension LDG), QF and VS (KE values each).
// ESTIMATE, baselineVariance and varianceUnderCovariates in turn.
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
                      float* VS);

}  // namespace pctdiff::testing
