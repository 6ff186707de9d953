#include "dialogue/case_statistics.h"

#include <cmath>

#include "dialogue/error_stack.h"
#include "dialogue/factorization.h"
#include "numeric/column_major.h"
#include "numeric/distributions.h"
#include "numeric/machine.h"
#include "numeric/vector_kernels.h"

namespace pctdiff {

float safeQuotient(float a, float b) {
  if (IFNAN(a) || IFNAN(b)) return AMACH(6);
  const float absA = std::fabs(a);
  const float absB = std::fabs(b);
  if (absB > 1.0f) {
    if (absA < AMACH(1) * absB) return 0.0f;
    return a / b;
  }
  if (absA < AMACH(2) * absB) return a / b;
  if (a == 0.0f) return AMACH(6);
  const bool bPositive = !std::signbit(b) || b == 0.0f;
  const bool sameSign = (a > 0.0f) == bPositive;
  return sameSign ? AMACH(7) : AMACH(8);
}

namespace {

// Position of the valid row before position K of the order (0 when none).
int previousValidPosition(const FitState& fit, int k) {
  Vec1<const int> order(fit.IWKORD);
  Vec1<const int> strata(fit.ISTRNUM);
  do {
    --k;
  } while (k >= 1 && strata(order(k)) < 0);
  return k;
}

// Influence of one failure: w'w with R'w = z - S1/S0, the components of
// non-estimable coefficients left out. WKROW holds the row's centred
// regressors on entry and is overwritten.
float influence(const FitState& fit, float riskSum) {
  const int ncoef = fit.NCOEF();
  ColMajor<const float> factor(fit.COV, fit.LDCOV);
  Vec1<float> deviation(fit.WKROW);
  Vec1<const float> riskWeightedSum(fit.WKREF);
  for (int j = 1; j <= ncoef; ++j) {
    deviation(j) = factor(j, j) == 0.0f ? 0.0f : deviation(j) - riskWeightedSum(j) / riskSum;
  }
  int rank = 0;
  GIRTS(ncoef,
        fit.COV,
        fit.LDCOV,
        1,
        fit.WKROW,
        ncoef,
        2,
        rank,
        fit.WKROW,
        ncoef,
        fit.COV,
        fit.LDCOV);
  if (N1RTY(1) >= 3) E1MES(0, 0, " ");
  return SDOT(ncoef, fit.WKROW, 1, fit.WKROW, 1);
}

// Sums the risk set S0 (returned) and S1 (into WKREF) over the valid rows of
// STRATUM from position LAST (a valid row, or 0 for none) back to the
// stratum's first row, keeping each row's frequency and censoring code in
// CASE columns 2 and 4 as scratch. WKROW is overwritten.
float gatherRiskSet(const FitState& fit,
                    const CentredRegressors& regressors,
                    int last,
                    int stratum) {
  const int ncoef = fit.NCOEF();
  Vec1<const int> order(fit.IWKORD);
  Vec1<const int> strata(fit.ISTRNUM);
  ColMajor<float> stats(fit.CASE, fit.LDCASE);
  float riskSum = 0.0f;
  SSET(ncoef, 0.0f, fit.WKREF, 1);
  for (int p = last; p >= 1; p = previousValidPosition(fit, p)) {
    const int member = order(p);
    if (strata(member) != stratum) break;
    const ObservationValues obs = fit.read(member);
    stats(member, 2) = obs.frequency;
    stats(member, 4) = obs.censorCode;
    if (!(obs.frequency > 0.0f)) continue;
    const float weight = obs.frequency * stats(member, 5);
    riskSum += weight;
    regressors.load(member, fit.WKROW);
    SAXPY(ncoef, weight, fit.WKROW, 1, fit.WKREF, 1);
  }
  return riskSum;
}

// A risk set that has lost rows down to this fraction of its sum when it
// was last summed in full is summed again: subtracting the rows that left
// keeps the rounding error of the larger sum, which swamps what is left when
// a row with a dominating risk score leaves (the difference can even come
// out as 0 or negative).
constexpr float kResumFraction = 1.0f / 16.0f;

// Survival probability, influence, residual and cumulative hazard of every
// valid row from the Breslow estimate of each stratum's cumulative hazard.
// The order is walked backwards, that is in non-decreasing time within a
// stratum; the risk set starts as the whole stratum and loses each row
// after its time, so censored rows at a failure time are still at risk.
void caseStatistics(const FitState& fit) {
  const int ncoef = fit.NCOEF();
  Vec1<const int> order(fit.IWKORD);
  Vec1<const int> strata(fit.ISTRNUM);
  Vec1<const int> ties(fit.IWKTIE);
  ColMajor<float> stats(fit.CASE, fit.LDCASE);
  const float nan = AMACH(6);
  const CentredRegressors regressors(fit.model, fit.X, fit.XBAR);

  float riskSum = 0.0f;  // S0
  float fullSum = 0.0f;  // S0 when last summed in full
  float hazard = 0.0f;   // H
  int currentStratum = -1;
  // After the rows from position FIRST on have left the risk set.
  auto leaveRiskSet = [&](int first) {
    if (riskSum <= kResumFraction * fullSum) {
      riskSum = gatherRiskSet(fit, regressors, previousValidPosition(fit, first), currentStratum);
      fullSum = riskSum;
    }
  };

  for (int k = fit.NROW; k >= 1; --k) {
    const int row = order(k);
    if (strata(row) < 0) continue;
    if (strata(row) != currentStratum) {
      // Risk set of the whole stratum; frequency and code kept as scratch.
      currentStratum = strata(row);
      riskSum = gatherRiskSet(fit, regressors, k, currentStratum);
      fullSum = riskSum;
      hazard = 0.0f;
    }

    const float frequency = stats(row, 2);
    if (!(frequency > 0.0f)) continue;
    const float risk = stats(row, 5);
    if (censorClass(stats(row, 4)) != 0) {
      const float weight = frequency * risk;
      riskSum -= weight;
      regressors.load(row, fit.WKROW);
      SAXPY(ncoef, -weight, fit.WKROW, 1, fit.WKREF, 1);
      stats(row, 1) = static_cast<float>(std::exp(-static_cast<double>(hazard)));
      stats(row, 2) = nan;
      stats(row, 3) = hazard * risk;
      stats(row, 4) = hazard;
      leaveRiskSet(k);
      continue;
    }
    const int groupSize = ties(row);
    if (groupSize <= 0) continue;  // handled with the rest of its tie group

    float failures = 0.0f;   // D
    float groupRisk = 0.0f;  // W
    for (int handled = 0, p = k; handled < groupSize && p >= 1;
         ++handled, p = previousValidPosition(fit, p)) {
      const int member = order(p);
      failures += stats(member, 2);
      groupRisk += stats(member, 2) * stats(member, 5);
    }
    hazard += failures / riskSum;

    SSET(ncoef, 0.0f, fit.WKINFO, 1);
    const float survival = static_cast<float>(std::exp(-static_cast<double>(hazard)));
    int first = k;  // earliest position of the group
    for (int handled = 0, p = k; handled < groupSize && p >= 1;
         ++handled, p = previousValidPosition(fit, p)) {
      const int member = order(p);
      const float memberFrequency = stats(member, 2);
      const float memberRisk = stats(member, 5);
      stats(member, 1) = survival;
      stats(member, 3) = hazard * memberRisk;
      stats(member, 4) = hazard;
      regressors.load(member, fit.WKROW);
      SAXPY(ncoef, memberFrequency * memberRisk, fit.WKROW, 1, fit.WKINFO, 1);
      stats(member, 2) = influence(fit, riskSum);
      first = p;
    }
    riskSum -= groupRisk;
    SAXPY(ncoef, -1.0f, fit.WKINFO, 1, fit.WKREF, 1);
    leaveRiskSet(first);
  }
}

}  // namespace

void finishFit(const FitState& fit, bool DROPPED, bool EVALUATED) {
  const int ncoef = fit.NCOEF();
  if (!EVALUATED) fit.evaluate(fit.coefColumn(1), true, fit.LOGLIK, DROPPED);

  const float nan = AMACH(6);
  if (fit.caseStatistics) {
    ColMajor<float> stats(fit.CASE, fit.LDCASE);
    SCOPY(fit.NROW, stats.at(1, 1), 1, stats.at(1, 5), 1);
    for (int column = 1; column <= 4; ++column) SSET(fit.NROW, nan, stats.at(1, column), 1);
    Vec1<const int> strata(fit.ISTRNUM);
    for (int i = 1; i <= fit.NROW; ++i) {
      if (strata(i) < 0) stats(i, 5) = nan;
    }
    caseStatistics(fit);
  }

  RCOVB(ncoef, fit.COV, fit.LDCOV, 1.0f, fit.COV, fit.LDCOV);

  ColMajor<float> coef(fit.COEF, fit.LDCOEF);
  ColMajor<const float> cov(fit.COV, fit.LDCOV);
  for (int j = 1; j <= ncoef; ++j) {
    coef(j, 2) = std::sqrt(cov(j, j));
    coef(j, 3) = safeQuotient(coef(j, 1), coef(j, 2));
    coef(j, 4) = IFNAN(coef(j, 3)) ? nan : 2.0f * (1.0f - ANORDF(std::fabs(coef(j, 3))));
  }
}

}  // namespace pctdiff
