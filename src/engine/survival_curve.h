#pragma once

namespace pctdiff {

// The routines of one group's survival curve, written once for both engines:
// Real is float in the dialogue's engine (its printed bytes depend on it) and
// double in the adjusted-curve engine. Explicitly instantiated for float and
// double in survival_curve.cpp.

// Baseline hazard of one group at its KE event times: h(i) = dPrime(i) /
// s0Prime(i), the quotient formed in double precision and stored as Real,
// and the cumulative hazard H(i) = h(1) + ... + h(i) summed in Real. h and
// H receive KE values.
template <class Real>
void baselineHazard(int KE, const Real* dPrime, const Real* s0Prime, Real* h, Real* H);

// The product form of the survival curve under a linear predictor LPZ:
// S[0] = 1 and, for i = 1..KE, S[i] = S[i-1] * (1 - h(i))^exp(LPZ), the
// estimate just after the i-th event time; each factor is formed in double
// precision and each product stored as Real. S has KE + 1 entries, indexed
// from 0. An increment above 1 gives the factor 0 (a negative base has no
// real power): the curve falls to 0 and stays there.
template <class Real>
void survivalCurve(int KE, const Real* h, Real LPZ, Real* S);

// The exponential form: S[0] = 1 and S[i] = exp(-H(i) exp(LPZ)) for
// i = 1..KE, with H the cumulative baseline hazard (KE values). S has KE + 1
// entries, indexed from 0. Used by the adjusted-curve engine only.
void exponentialCurve(int KE, const double* H, double LPZ, double* S);

// True when the curve falls to the level 1 - p within the event times:
// S[KE] <= 1 - p (equality passes). The level is formed from p in double
// precision. A curve that is NaN at its end does not fall to the level.
// KE >= 1; S is indexed from 0 as survivalCurve writes it.
template <class Real>
bool fallsToLevel(int KE, const Real* S, Real p);

// The dialogue's refusal test: the curve falls to the level (fallsToLevel)
// and is not below it after its first event time, S[1] >= 1 - p (equality
// passes). A curve that is NaN at either end does not reach the level.
// KE >= 1.
template <class Real>
bool levelReached(int KE, const Real* S, Real p);

// The p-th percentile time on a curve that falls to the level: with M the
// largest i in 1..KE such that S[i] >= 1 - p, the linear interpolation at
// 1 - p between (v(M), S[M]) and (v(M+1), S[M+1]), or v(KE) when M = KE; v(1)
// when no such i exists (the curve is below the level from its first event
// time on, so it crosses the level there; levelReached excludes this case).
// v(1..KE) are the event times. The interpolation is carried out in double
// precision and the time stored as Real.
template <class Real>
Real percentileTime(int KE, const Real* v, const Real* S, Real p);

}  // namespace pctdiff
