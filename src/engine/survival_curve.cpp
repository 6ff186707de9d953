#include "engine/survival_curve.h"

#include <cmath>

#include "numeric/column_major.h"

namespace pctdiff {

template <class Real>
void baselineHazard(int KE, const Real* dPrime, const Real* s0Prime, Real* h, Real* H) {
  Vec1<const Real> events(dPrime);
  Vec1<const Real> riskSum(s0Prime);
  Vec1<Real> increment(h);
  Vec1<Real> cumulative(H);
  for (int i = 1; i <= KE; ++i) {
    increment(i) = static_cast<Real>(static_cast<double>(events(i)) / riskSum(i));
  }
  if (KE >= 1) cumulative(1) = increment(1);
  for (int i = 2; i <= KE; ++i) cumulative(i) = cumulative(i - 1) + increment(i);
}

template <class Real>
void survivalCurve(int KE, const Real* h, Real LPZ, Real* S) {
  Vec1<const Real> increment(h);
  const double power = std::exp(static_cast<double>(LPZ));
  S[0] = 1;
  for (int i = 1; i <= KE; ++i) {
    const double base = 1.0 - static_cast<double>(increment(i));
    const double factor = base < 0.0 ? 0.0 : std::pow(base, power);
    S[i] = static_cast<Real>(S[i - 1] * factor);
  }
}

void exponentialCurve(int KE, const double* H, double LPZ, double* S) {
  Vec1<const double> cumulative(H);
  const double risk = std::exp(LPZ);
  S[0] = 1.0;
  for (int i = 1; i <= KE; ++i) S[i] = std::exp(-cumulative(i) * risk);
}

template <class Real>
bool fallsToLevel(int KE, const Real* S, Real p) {
  const double level = 1.0 - static_cast<double>(p);
  return S[KE] <= level;
}

template <class Real>
bool levelReached(int KE, const Real* S, Real p) {
  const double level = 1.0 - static_cast<double>(p);
  // Written as the two conditions that must hold, so that a curve that is not
  // a number (an undefined linear predictor) is refused rather than read off.
  return S[1] >= level && fallsToLevel(KE, S, p);
}

template <class Real>
Real percentileTime(int KE, const Real* v, const Real* S, Real p) {
  Vec1<const Real> time(v);
  const double level = 1.0 - static_cast<double>(p);
  // The curve does not increase, so the last index at or above the level is
  // the largest index of the flags i (S[i] >= level), 0 when there is none.
  int M = 0;
  for (int i = 1; i <= KE; ++i) {
    if (S[i] >= level) M = i;
  }
  if (M == 0) return time(1);
  if (M == KE) return time(KE);
  const double q = time(M + 1) + (level - S[M + 1]) * (static_cast<double>(time(M)) - time(M + 1)) /
                                     (static_cast<double>(S[M]) - S[M + 1]);
  return static_cast<Real>(q);
}

template void baselineHazard<float>(int, const float*, const float*, float*, float*);
template void baselineHazard<double>(int, const double*, const double*, double*, double*);
template void survivalCurve<float>(int, const float*, float, float*);
template void survivalCurve<double>(int, const double*, double, double*);
template bool fallsToLevel<float>(int, const float*, float);
template bool fallsToLevel<double>(int, const double*, double);
template bool levelReached<float>(int, const float*, float);
template bool levelReached<double>(int, const double*, double);
template float percentileTime<float>(int, const float*, const float*, float);
template double percentileTime<double>(int, const double*, const double*, double);

}  // namespace pctdiff
