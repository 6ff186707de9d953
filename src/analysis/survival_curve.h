#pragma once

namespace pctdiff {

// Baseline hazard of one group at its KE event times: h(i) = dPrime(i) /
// s0Prime(i) and the cumulative hazard H(i) = h(1) + ... + h(i). h and H
// receive KE values.
void baselineHazard(int KE, const float* dPrime, const float* s0Prime, float* h, float* H);

// The survival curve under a linear predictor LPZ: S[0] = 1 and, for
// i = 1..KE, S[i] = S[i-1] * (1 - h(i))^exp(LPZ), the estimate just after
// the i-th event time. S has KE + 1 entries, indexed from 0. An increment
// above 1 gives the factor 0 (a negative base has no real power): the curve
// falls to 0 and stays there.
void survivalCurve(int KE, const float* h, float LPZ, float* S);

// True when the curve reaches the level 1 - p within the event times:
// S[1] >= 1 - p and S[KE] <= 1 - p (equality passes both). The level is
// formed from the single-precision p in double precision. A curve that is NaN
// at either end does not reach the level. KE >= 1.
bool levelReached(int KE, const float* S, float p);

// The p-th percentile time on a curve that reaches the level: with M the
// largest i such that S[i] >= 1 - p, the linear interpolation at 1 - p
// between (v(M), S[M]) and (v(M+1), S[M+1]), or v(KE) when M = KE.
// v(1..KE) are the event times.
float percentileTime(int KE, const float* v, const float* S, float p);

}  // namespace pctdiff
