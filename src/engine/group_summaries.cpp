/*
 * Turns the time-sorted rows of one group into per-event-time summaries, for float and double
 * alike. Predictors are formed first by the caller, exponentiated into risk weights, and summed
 * over risk sets at every distinct time; the times without events are then dropped and the means,
 * hazard and variance terms are built on what remains. The steps of the main routine depend on
 * each other's output, so their order is fixed. Its work arrays carry no values from one call to
 * the next, only storage.
 */
#include "engine/group_summaries.h"

#include <algorithm>
#include <cmath>

#include "engine/risk_sets.h"
#include "engine/survival_curve.h"
#include "engine/survival_variance.h"
#include "numeric/column_major.h"

namespace pctdiff {

// The running sum is rounded to Real after each term, so for float the order of k affects the last
// bits. With nef = 0 every predictor is 0, which gives each row a risk weight of 1.
template <class Real>
void rowPredictors(int n, int nef, const Real* A, int LDA, const Real* beta, Real* eta) {
  ColMajor<const Real> a(A, LDA);
  Vec1<const Real> coefficient(beta);
  Vec1<Real> predictor(eta);
  for (int j = 1; j <= n; ++j) {
    predictor(j) = 0;
    for (int k = 1; k <= nef; ++k) {
      predictor(j) =
          static_cast<Real>(predictor(j) + static_cast<double>(coefficient(k)) * a(j, k + 3));
    }
  }
}

template <class Real>
std::vector<double> riskWeights(int n, const Real* eta) {
  std::vector<double> weights;
  riskWeights(n, eta, weights);
  return weights;
}

template <class Real>
void riskWeights(int n, const Real* eta, std::vector<double>& weights) {
  // A negative n would become a huge size once cast, so it is raised to 0 first; the loop below
  // then does nothing.
  weights.resize(static_cast<std::size_t>(std::max(n, 0)));
  Vec1<const Real> predictors(eta);
  for (int j = 1; j <= n; ++j)
    weights[static_cast<std::size_t>(j - 1)] = std::exp(static_cast<double>(predictors(j)));
}

// One pass compares each value with the last one stored. A column 2, 2, 5, 5, 7 gives B = 2, 5, 7
// and nb = 3, while an unsorted 2, 5, 2 would give three entries with 2 repeated.
template <class Real>
void RANK(int n, int m, int k, const Real* A, Real* B, int& nb) {
  static_cast<void>(m);
  ColMajor<const Real> a(A, n);
  Vec1<Real> b(B);
  b(1) = a(1, k);
  nb = 1;
  for (int j = 1; j <= n; ++j) {
    if (a(j, k) != b(nb)) {
      ++nb;
      b(nb) = a(j, k);
    }
  }
}

template <class Real>
GroupEventTimes<Real> summarizeEventTimes(int n, int nef, const Real* A, const Real* eta) {
  GroupEventTimes<Real> group;
  EventTimesWork<Real> work;
  summarizeEventTimes(n, nef, A, eta, group, work);
  return group;
}

template <class Real>
void summarizeEventTimes(int n,
                         int nef,
                         const Real* A,
                         const Real* eta,
                         GroupEventTimes<Real>& group,
                         EventTimesWork<Real>& work) {
  // Cleared before the early return, so a reused group does not keep the summaries of an earlier
  // call when n is 0.
  group.KE = 0;
  for (std::vector<Real>* member :
       {&group.tau, &group.d, &group.s0, &group.e, &group.h, &group.H, &group.dH, &group.VA}) {
    member->clear();
  }
  // RANK reads row 1 unconditionally, so an empty group has to leave here.
  if (n <= 0) return;
  const auto rows = static_cast<std::size_t>(n);
  std::vector<Real>& distinct = work.distinct;
  // The number of distinct times is known only after RANK, so there is room for one per row; only
  // the first K entries are used afterwards.
  distinct.assign(rows, 0);
  int K = 0;
  RANK(n, nef + 3, 1, A, distinct.data(), K);
  const auto times = static_cast<std::size_t>(K);
  const int columns = std::max(nef, 1);
  std::vector<Real>& events = work.events;
  std::vector<Real>& riskSums = work.riskSums;
  std::vector<Real>& weightedSums = work.weightedSums;
  events.assign(times, 0);
  riskSums.assign(times, 0);
  weightedSums.assign(times * static_cast<std::size_t>(columns), 0);
  std::vector<double>& weights = work.weights;
  riskWeights(n, eta, weights);
  riskSetSums(n,
              nef,
              A,
              n,
              weights.data(),
              K,
              distinct.data(),
              events.data(),
              riskSums.data(),
              weightedSums.data(),
              K);

  // Only the times with an event are kept.
  ColMajor<const Real> weightedSum(weightedSums.data(), K);
  // Holds 1-based positions in distinct: times 2, 5, 7 with event counts 1, 0, 2 give kept = 1, 3
  // and KE = 2.
  std::vector<int>& kept = work.kept;
  kept.clear();
  for (int i = 1; i <= K; ++i) {
    if (events[static_cast<std::size_t>(i - 1)] != 0) kept.push_back(i);
  }
  const int KE = static_cast<int>(kept.size());
  group.KE = KE;
  const auto eventTimes = static_cast<std::size_t>(KE);
  group.tau.resize(eventTimes);
  group.d.resize(eventTimes);
  group.s0.resize(eventTimes);
  std::vector<Real>& keptSums = work.keptSums;
  keptSums.assign(eventTimes * static_cast<std::size_t>(columns), 0);
  // A group whose rows are all censored has KE = 0, and the leading dimension must still be
  // positive.
  ColMajor<Real> keptSum(keptSums.data(), std::max(KE, 1));
  for (int i = 1; i <= KE; ++i) {
    const int source = kept[static_cast<std::size_t>(i - 1)];
    group.tau[static_cast<std::size_t>(i - 1)] = distinct[static_cast<std::size_t>(source - 1)];
    group.d[static_cast<std::size_t>(i - 1)] = events[static_cast<std::size_t>(source - 1)];
    // The risk sums were formed over all rows before any time was dropped, so a row censored at a
    // dropped time still counts at the earlier event times.
    group.s0[static_cast<std::size_t>(i - 1)] = riskSums[static_cast<std::size_t>(source - 1)];
    for (int k = 1; k <= nef; ++k) keptSum(i, k) = weightedSum(source, k);
  }
  group.e.assign(eventTimes * static_cast<std::size_t>(columns), 0);
  riskSetMeans(
      KE, nef, group.s0.data(), keptSums.data(), std::max(KE, 1), group.e.data(), std::max(KE, 1));
  group.h.resize(eventTimes);
  group.H.resize(eventTimes);
  baselineHazard(KE, group.d.data(), group.s0.data(), group.h.data(), group.H.data());
  group.dH.resize(eventTimes);
  group.VA.resize(eventTimes);
  // Takes the cumulative hazard H, so it must follow baselineHazard.
  baselineVariance(KE, group.H.data(), group.s0.data(), group.dH.data(), group.VA.data());
}

// The template bodies live in this source file, so other files can link only against the types
// instantiated here.
template void RANK<float>(int, int, int, const float*, float*, int&);
template void RANK<double>(int, int, int, const double*, double*, int&);
template void rowPredictors<float>(int, int, const float*, int, const float*, float*);
template void rowPredictors<double>(int, int, const double*, int, const double*, double*);
template std::vector<double> riskWeights<float>(int, const float*);
template std::vector<double> riskWeights<double>(int, const double*);
template void riskWeights<float>(int, const float*, std::vector<double>&);
template void riskWeights<double>(int, const double*, std::vector<double>&);
template GroupEventTimes<float> summarizeEventTimes<float>(int, int, const float*, const float*);
template GroupEventTimes<double> summarizeEventTimes<double>(int,
                                                             int,
                                                             const double*,
                                                             const double*);
template void summarizeEventTimes<float>(
    int, int, const float*, const float*, GroupEventTimes<float>&, EventTimesWork<float>&);
template void summarizeEventTimes<double>(
    int, int, const double*, const double*, GroupEventTimes<double>&, EventTimesWork<double>&);

}  // namespace pctdiff
