#pragma once

namespace pctdiff {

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

// e(i, k) = s1(i, k) / s0(i), the quotient of the rounded sums formed in
// double precision, for i = 1..KE with s0(i) != 0; other rows are left
// alone. s1 is KE by nef (leading dimension LDS1), e likewise (LDE).
void riskSetMeans(int KE, int nef, const float* s0, const float* s1, int LDS1, float* e, int LDE);

// The part of the variance that depends on neither z nor p: with dH(i) =
// H(i) - H(i-1) (H(0) = 0, single precision) and VA(0) = 0,
//   VA(i) = VA(i-1) + dH(i) / s0(i), formed in double, stored in single.
// H, s0, dH and VA have KE values.
void baselineVariance(int KE, const float* H, const float* s0, float* dH, float* VA);

// The part under the query's covariates z (nef values) with linear
// predictor LPZ, from the event-time means e (KE by nef, leading dimension
// LDE), dH and VA of baselineVariance and the curve S(1..KE):
//   G(i, k) = G(i-1, k) + (z(k) - e(i, k)) * dH(i),
//   QF(i) = sum over k, and inside l, of G(i, l) V(l, k) G(i, k),
//   VS(i) = S(i)^2 exp(2 LPZ) (VA(i) + QF(i)).
// Writes G (KE by nef, leading dimension LDG), QF and VS (KE values each).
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
                             float* VS);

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

}  // namespace pctdiff
