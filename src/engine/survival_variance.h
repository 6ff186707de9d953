#pragma once

#include <vector>

#include "engine/group_summaries.h"
#include "numeric/uninitialized_vector.h"

namespace pctdiff {

// The variance of one group's survival estimate at its event times, written
// once for both engines: Real is float in the dialogue's engine and double
// in the adjusted-curve engine (explicit instantiations in
// survival_variance.cpp). The adjusted-curve engine passes covariates and
// means centred at the fit's covariate means; the formulas are the same.

// e(i, k) = s1(i, k) / s0(i), the quotient of the rounded sums formed in
// double precision, for i = 1..KE with s0(i) != 0; other rows are left
// alone. s1 is KE by nef (leading dimension LDS1), e likewise (LDE).
template <class Real>
void riskSetMeans(int KE, int nef, const Real* s0, const Real* s1, int LDS1, Real* e, int LDE);

// The part of the variance that depends on neither z nor p: with dH(i) =
// H(i) - H(i-1) (H(0) = 0, in Real) and VA(0) = 0,
//   VA(i) = VA(i-1) + dH(i) / s0(i), formed in double, stored as Real.
// H, s0, dH and VA have KE values.
template <class Real>
void baselineVariance(int KE, const Real* H, const Real* s0, Real* dH, Real* VA);

// The part under the query's covariates z (nef values) with linear
// predictor LPZ, from the event-time means e (KE by nef, leading dimension
// LDE), dH and VA of baselineVariance and the curve S(1..KE):
//   G(i, k) = G(i-1, k) + (z(k) - e(i, k)) * dH(i),
//   QF(i) = sum over k, and inside l, of G(i, l) V(l, k) G(i, k),
//   VS(i) = S(i)^2 exp(2 LPZ) (VA(i) + QF(i)),
// each formed in double precision and stored as Real. Writes G (KE by nef,
// leading dimension LDG), QF and VS (KE values each).
template <class Real>
void varianceUnderCovariates(int KE,
                             int nef,
                             const Real* e,
                             int LDE,
                             const Real* dH,
                             const Real* VA,
                             const Real* S,
                             const Real* z,
                             Real LPZ,
                             const Real* V,
                             int LDV,
                             Real* G,
                             int LDG,
                             Real* QF,
                             Real* VS);

// The variance of one group's curve S(1..KE) under z (nef values) with
// linear predictor LPZ, as both engines form it: G (KE by nef, leading
// dimension max(KE, 1)), QF and VS (KE values each) are resized to the
// group's event times and filled by varianceUnderCovariates from the
// group's means e, dH and VA and the covariance V (nef by nef, leading
// dimension LDV). Instantiated for std::vector<float> (the dialogue's
// engine) and UninitializedVector<double> (the adjusted-curve engine, whose
// arrays are not cleared before they are filled).
template <class Real, class Vector>
void curveVariance(const GroupEventTimes<Real>& group,
                   int nef,
                   const Real* z,
                   Real LPZ,
                   const Real* V,
                   int LDV,
                   const Real* S,
                   Vector& G,
                   Vector& QF,
                   Vector& VS);

}  // namespace pctdiff
