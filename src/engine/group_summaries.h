#pragma once

#include <vector>

namespace pctdiff {

// One group's event-time summaries, written once for both engines: Real is
// float in the dialogue's engine (FittedStudy) and double in the
// adjusted-curve engine (AdjustedStudy). Explicitly instantiated for float
// and double in group_summaries.cpp.

// RANK(n, m, k, A, B, nb): the values of column k of the n by m matrix A
// (leading dimension n) at every change along the column. B(1) = A(1, k) and
// B(nb) gains a new entry whenever A(j, k) differs exactly from the last one,
// so a matrix sorted by column k yields its distinct values in ascending
// order. B has room for n values; n must be at least 1.
template <class Real>
void RANK(int n, int m, int k, const Real* A, Real* B, int& nb);

// The linear predictors of the rows of A (n by nef + 3, leading dimension
// LDA, covariate k in column k + 3): eta(j) = sum over k of beta(k) *
// A(j, k + 3), each product formed in double precision and the sum kept as
// Real, in the order k = 1, 2, ....
template <class Real>
void rowPredictors(int n, int nef, const Real* A, int LDA, const Real* beta, Real* eta);

// The risk weights exp(eta(j)), j = 1..n, in double precision.
template <class Real>
std::vector<double> riskWeights(int n, const Real* eta);
// The same into WEIGHTS (resized, its storage reused).
template <class Real>
void riskWeights(int n, const Real* eta, std::vector<double>& weights);

// The summaries of one group at its KE event times (the distinct times with
// at least one event, ascending strictly in tau): the event counts d, the
// risk sums s0 (exp(eta) summed over the rows with time at least tau(i)),
// the risk-weighted covariate means e (KE by nef, leading dimension
// max(KE, 1)), the baseline hazard h and its cumulative sum H
// (baselineHazard), and dH and VA of baselineVariance.
template <class Real>
struct GroupEventTimes {
  int KE = 0;
  std::vector<Real> tau;
  std::vector<Real> d;
  std::vector<Real> s0;
  std::vector<Real> e;
  std::vector<Real> h;
  std::vector<Real> H;
  std::vector<Real> dH;
  std::vector<Real> VA;
};

// Forms the summaries from the group's n rows A (n by nef + 3, leading
// dimension max(n, 1); time in column 1, sorted ascending; converted status
// in column 2, 0 = event; covariate k in column k + 3) and their linear
// predictors eta (n values): RANK for the distinct times, one walk of
// riskSetSums over their risk sets, the times with an event kept, then
// riskSetMeans, baselineHazard and baselineVariance. n = 0 gives KE = 0.
template <class Real>
GroupEventTimes<Real> summarizeEventTimes(int n, int nef, const Real* A, const Real* eta);

// The intermediate arrays of summarizeEventTimes, kept by a caller that
// summarizes again and again (the bootstrap) so that their storage is reused.
template <class Real>
struct EventTimesWork {
  std::vector<Real> distinct;
  std::vector<Real> events;
  std::vector<Real> riskSums;
  std::vector<Real> weightedSums;
  std::vector<double> weights;
  std::vector<int> kept;
  std::vector<Real> keptSums;
};

// summarizeEventTimes into GROUP (every member replaced, the arrays'
// storage reused) with the work space WORK: the same values.
template <class Real>
void summarizeEventTimes(int n,
                         int nef,
                         const Real* A,
                         const Real* eta,
                         GroupEventTimes<Real>& group,
                         EventTimesWork<Real>& work);

}  // namespace pctdiff
