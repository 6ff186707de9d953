#pragma once

#include <vector>

#include "engine/adjusted_study.h"
#include "engine/marginal_curve.h"

namespace pctdiff {

// The answers at a fixed time of both groups' curves under one profile:
// the survival at a time t, and the restricted mean survival time to a
// horizon tau, the area under the curve from 0 to tau,
//   RMST = sum over the steps a = 0 .. A of w(a) S(a),
// A the number of the group's event times at or before tau, w(a) =
// min(tau(a + 1), tau) - tau(a) with tau(0) = 0 and tau(A + 1) read as tau
// (the curve is a step function, S(0) = 1).
//
// Conditional profile z: the curves of adjustedCurve, with the model-based
// variance of survfit (VS, see adjusted_study.h); for the restricted mean,
// with r = exp(beta'(z - xbar)),
//   Var = r^2 (Gt' V Gt + sum over j <= A of A_j^2 dH(j) / s0(j)),
// Gt = sum over a of w(a) S(a) G(a, .), A_j = sum over a >= j of w(a)
// S(a); the covariance of the groups' answers r^2 Gt1' V Gt2 (their
// baseline hazards are independent). Marginal profile: MarginalEstimate
// and its influences (marginal_curve.h), which carry the covariance of the
// two groups through the coefficients and the target's rows.
//
// Each group's answer has its standard error and, for survival, the 95%
// interval S exp(-+z se / S) (z the 97.5% normal point; none when se is 0
// or not finite, or S is 0); the difference group 1 minus group 2 has its
// standard error, the Wald intervals and the p-value of DifferenceEstimate
// (analysis.h), which runAnalysis forms from the values here.

// What one fixed-time answer holds before its intervals are formed: both
// groups' estimates and variances, and their covariance.
struct FixedTimeValues {
  double estimate1 = 0.0;
  double estimate2 = 0.0;
  double variance1 = 0.0;
  double variance2 = 0.0;
  double covariance = 0.0;
};

// The step weights of the area from 0 to tau under a group's curve (every
// step 0 .. A, A = stepAt(group, tau)); tau >= 0.
StepWeights areaWeights(const AdjustedGroup& group, double tau);

// The answers under the conditional profile z (NEF values).
FixedTimeValues conditionalSurvivalAt(const AdjustedStudy& study,
                                      const double* z,
                                      CurveForm form,
                                      double t);
FixedTimeValues conditionalRmst(const AdjustedStudy& study,
                                const double* z,
                                CurveForm form,
                                double tau);

// The answers under a marginal profile's target, their sums over the rows
// on `threads` threads (below 1: one per processor; the same answers).
FixedTimeValues marginalSurvivalAt(const AdjustedStudy& study,
                                   const MarginalTarget& target,
                                   CurveForm form,
                                   double t,
                                   int threads = 1);
FixedTimeValues marginalRmst(const AdjustedStudy& study,
                             const MarginalTarget& target,
                             CurveForm form,
                             double tau,
                             int threads = 1);

}  // namespace pctdiff
