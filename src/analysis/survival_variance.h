#pragma once

namespace pctdiff {

// ESTIMATE(KE, n, nef, m, A, v, s0, s1, e, eta): risk-set weight sums and
// risk-weighted covariate means at the KE event times v(1..KE) of the n by m
// group matrix A (time in column 1, covariate k in column k + 3).
// s0(i) sums w = exp(eta(j)) over the rows j with A(j, 1) >= v(i); s1(i, k)
// sums w * A(j, k + 3) over the same rows and e(i, k) = s1(i, k) / s0(i).
// The sums are accumulated in double precision and rounded once when stored;
// rows sorted by time with v strictly ascending are summed in one walk from
// the last row up, other input scans all rows for each time. s0 has room for n values, s1 and e are
// n by nef with leading dimension n; all n rows are cleared first and rows 1..KE filled.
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
