#include "analysis/survival_curve.h"

#include <cmath>

#include "numeric/column_major.h"

namespace pctdiff {

void baselineHazard(int KE, const float* dPrime, const float* s0Prime, float* h, float* H) {
  Vec1<const float> events(dPrime);
  Vec1<const float> riskSum(s0Prime);
  Vec1<float> increment(h);
  Vec1<float> cumulative(H);
  for (int i = 1; i <= KE; ++i) {
    increment(i) = static_cast<float>(static_cast<double>(events(i)) / riskSum(i));
  }
  if (KE >= 1) cumulative(1) = increment(1);
  for (int i = 2; i <= KE; ++i) cumulative(i) = cumulative(i - 1) + increment(i);
}

void survivalCurve(int KE, const float* h, float LPZ, float* S) {
  Vec1<const float> increment(h);
  const double power = std::exp(static_cast<double>(LPZ));
  S[0] = 1.0f;
  for (int i = 1; i <= KE; ++i) {
    const double base = 1.0 - static_cast<double>(increment(i));
    const double factor = base < 0.0 ? 0.0 : std::pow(base, power);
    S[i] = static_cast<float>(S[i - 1] * factor);
  }
}

bool levelReached(int KE, const float* S, float p) {
  const double level = 1.0 - static_cast<double>(p);
  // Written as the two conditions that must hold, so that a curve that is not
  // a number (an undefined linear predictor) is refused rather than read off.
  return S[1] >= level && S[KE] <= level;
}

float percentileTime(int KE, const float* v, const float* S, float p) {
  Vec1<const float> time(v);
  const double level = 1.0 - static_cast<double>(p);
  // The curve does not increase, so the last index at or above the level is
  // the largest index of the flags i (S[i] >= level) or 1 (otherwise).
  int M = 1;
  for (int i = 1; i <= KE; ++i) {
    if (S[i] >= level) M = i;
  }
  if (M == KE) return time(KE);
  const double q = time(M + 1) + (level - S[M + 1]) * (static_cast<double>(time(M)) - time(M + 1)) /
                                     (static_cast<double>(S[M]) - S[M + 1]);
  return static_cast<float>(q);
}

}  // namespace pctdiff
