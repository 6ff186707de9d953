#pragma once

#include <vector>

#include "engine/cox_risk_sets.h"

namespace pctdiff {

// One evaluation of the stratified Cox partial likelihood in double
// precision, Breslow's common risk set for tied events: every event of a
// tie group is divided by the sum over all rows at risk at its time, the
// tied rows included. With eta the linear predictor of each row, over the
// tie groups g of every stratum (d_g events, R_g the rows at risk):
//   loglik = sum_g [ sum_{events e in g} eta_e - d_g log S0_g ],
//   S0_g = sum_{r in R_g} exp(eta_r),  S1_g = sum_{r in R_g} exp(eta_r) z_r,
//   score = sum_g [ sum_{e in g} z_e - d_g S1_g / S0_g ],
//   information = A - B, A = sum_g d_g S2_g / S0_g, B = sum_g d_g S1_g S1_g' / S0_g^2,
// S2_g the exp(eta)-weighted sum of z z' over R_g. The cost is O(N P^2):
// A is summed row by row, each row weighted by exp(eta_r) times the sum of
// d_g / S0_g over the tie groups whose risk set holds it (the Breslow
// cumulative hazard at its time), so the P by P sums are not carried along
// the risk set. Each stratum's scores are taken relative to its largest
// eta, so that no exponential overflows, and the sum of the d_g log S0_g is
// taken as the logarithm of the product of the S0_g, kept in range by its
// binary exponent: one logarithm per evaluation instead of one per group.
//
// With case weights or Efron's ties (CoxRiskSets::general) the evaluation
// takes the general form written at evaluateGeneral (cox_likelihood.cpp):
// every sum weighted by the rows' case weights, and for Efron's each tie
// group of d events as d terms, the k-th with k / d of the tied events'
// risk taken out of the risk set, each term carrying the mean weight of
// the tied events, as R's coxph has it. Breslow's without weights keeps the
// form above, to the last bit.

struct CoxEvaluation {
  double loglik = 0.0;
  std::vector<double> score;  // P
  // P by P, column-major, leading dimension max(P, 1); both triangles.
  std::vector<double> information;
  // The diagonal of A: the size from which the information's diagonal is
  // obtained by cancellation, and so the scale of its rounding.
  std::vector<double> secondMoment;  // P
};

// The tie groups' risk sums S1 are gathered this many at a time before
// they are added to B.
inline constexpr int kGathered = 4;

// Work space of one evaluation, allocated once per fit.
struct CoxLikelihoodWork {
  std::vector<double> weight;       // N
  std::vector<double> increment;    // N
  std::vector<double> squares;      // P by P: B
  std::vector<double> s1;           // P
  std::vector<double> groupWeight;  // kGathered
  std::vector<double> groupSums;    // P by kGathered
};

// Sizes `evaluation` and `work` for `sets` (after any change of P or N).
void prepareEvaluation(const CoxRiskSets& sets, CoxEvaluation& evaluation, CoxLikelihoodWork& work);

// ETA(N) receives the linear predictor beta' z of every position of `sets`;
// BETA(P) holds a coefficient per stored column.
void computeLinearPredictors(const CoxRiskSets& sets, const double* BETA, double* ETA);

// Evaluates the log partial likelihood, score and information of `sets`
// at the linear predictors ETA(N) into `evaluation`. A risk set whose sum
// underflows gives loglik -infinity (the point is unusable).
void evaluateCoxLikelihood(const CoxRiskSets& sets,
                           const double* ETA,
                           CoxEvaluation& evaluation,
                           CoxLikelihoodWork& work);

}  // namespace pctdiff
