/*
 * Computes both groups' survival at one time, or the area under their curves up to a horizon, with
 * the two variances and the covariance. Each answer first turns its time into step weights per
 * group: a single step of weight 1 for survival, the step widths for the area. The weights then
 * take one of two shared paths: a conditional one that sums over one profile's curves, or a
 * marginal one that leaves the sums to MarginalEstimate.
 */
#include "engine/fixed_time_answers.h"

#include <algorithm>
#include <cmath>

#include "engine/adjusted_curve.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// G1(a1, .) V G2(a2, .) of two groups' curves (0 when either step is 0).
double crossForm(const AdjustedStudy& study,
                 const std::vector<double>& g1,
                 const std::vector<double>& g2) {
  const int nef = study.nef();
  // With no covariates the leading dimension is still 1, both loops are skipped and the form is 0,
  // leaving only the baseline part of a variance.
  ColMajor<const double> V(study.cov().data(), std::max(nef, 1));
  double sum = 0.0;
  for (int k = 1; k <= nef; ++k) {
    for (int l = 1; l <= nef; ++l)
      sum += g1[static_cast<std::size_t>(k - 1)] * V(k, l) * g2[static_cast<std::size_t>(l - 1)];
  }
  return sum;
}

// One group's weighted sum over its steps of S(a) and of S(a) G(a, .), and
// the baseline part sum over j of A_j^2 dH(j) / s0(j), under a query.
struct ConditionalSum {
  double estimate = 0.0;
  std::vector<double> g;
  double baseline = 0.0;
};

// S is indexed from step 0, while G, dH and s0 begin at step 1, hence the shifts by one. Steps 0,
// 1, 2 with weights 2, 3, 1 and S of 1, 0.5, 0.25 give the estimate 3.75 and the tails 3.75, 1.75,
// 0.25, so A_1 is 1.75 and A_2 is 0.25.
ConditionalSum conditionalSum(const AdjustedStudy& study,
                              const GroupCurve& curve,
                              const StepWeights& weights) {
  ConditionalSum sum;
  const AdjustedGroup& group = *curve.group;
  const int nef = study.nef();
  sum.g.assign(static_cast<std::size_t>(nef), 0.0);
  ColMajor<const double> G(curve.G.data(), std::max(group.KE, 1));
  // A_j for j from the last step down: the sum of w(a) S(a) over a >= j.
  std::vector<double> tail(weights.step.size() + 1, 0.0);
  // Runs backwards so that each tail extends the one after it; the extra last element stays 0 as
  // the start.
  for (std::size_t i = weights.step.size(); i-- > 0;) {
    const int a = weights.step[i];
    const double wS = weights.weight[i] * curve.S[static_cast<std::size_t>(a)];
    tail[i] = tail[i + 1] + wS;
    sum.estimate += wS;
    // Step 0 has no row in G, so it adds to the estimate alone.
    for (int k = 1; k <= nef && a >= 1; ++k) sum.g[static_cast<std::size_t>(k - 1)] += wS * G(a, k);
  }
  // Every step j >= 1 up to the last entry's; A_j is the tail from the
  // first entry at or after j.
  std::size_t entry = 0;
  // The entries must be in ascending step order: the last is read as the largest, and the entry
  // index only moves forward. A single entry at step 3 gives the same A for j = 1, 2 and 3.
  const int last = weights.step.empty() ? 0 : weights.step.back();
  for (int j = 1; j <= last; ++j) {
    while (entry < weights.step.size() && weights.step[entry] < j) ++entry;
    const auto at = static_cast<std::size_t>(j - 1);
    const double A = tail[entry];
    sum.baseline += A * A * group.dH[at] / group.s0[at];
  }
  return sum;
}

FixedTimeValues conditionalValues(const AdjustedStudy& study,
                                  const double* z,
                                  CurveForm form,
                                  const StepWeights& weights1,
                                  const StepWeights& weights2) {
  const QueryCurves curves = queryCurves(study, z, form);
  const ConditionalSum one = conditionalSum(study, curves.one, weights1);
  const ConditionalSum two = conditionalSum(study, curves.two, weights2);
  const double scale = std::exp(2.0 * curves.query.LPZ);
  FixedTimeValues values;
  values.estimate1 = one.estimate;
  values.estimate2 = two.estimate;
  values.variance1 = scale * (crossForm(study, one.g, one.g) + one.baseline);
  values.variance2 = scale * (crossForm(study, two.g, two.g) + two.baseline);
  values.covariance = scale * crossForm(study, one.g, two.g);
  return values;
}

FixedTimeValues marginalValues(const AdjustedStudy& study,
                               const MarginalTarget& target,
                               CurveForm form,
                               StepWeights weights1,
                               StepWeights weights2,
                               int threads) {
  // Each estimate takes over its group's weights, and both stay alive to the end because the
  // covariance reads the two together.
  const MarginalEstimate one(study, target, 1, form, std::move(weights1), threads);
  const MarginalEstimate two(study, target, 2, form, std::move(weights2), threads);
  FixedTimeValues values;
  values.estimate1 = one.value();
  values.estimate2 = two.value();
  values.variance1 = influenceVariance(one, threads);
  values.variance2 = influenceVariance(two, threads);
  values.covariance = influenceCovariance(one, two, threads);
  return values;
}

// Before the group's first event the step is 0, so the estimate is S(0) and both variance sums
// stay 0.
StepWeights pointWeights(const AdjustedGroup& group, double t) {
  return StepWeights{{stepAt(group, t)}, {1.0}};
}

}  // namespace

// The widths add up to tau. Event times 2 and 5 with tau = 6 give steps 0, 1, 2 the weights 2, 3,
// 1; with tau = 5 step 2 is still listed, with weight 0.
StepWeights areaWeights(const AdjustedGroup& group, double tau) {
  StepWeights weights;
  const int A = stepAt(group, tau);
  for (int a = 0; a <= A; ++a) {
    const double from = a == 0 ? 0.0 : group.tau[static_cast<std::size_t>(a - 1)];
    const double to = a < A ? group.tau[static_cast<std::size_t>(a)] : tau;
    weights.step.push_back(a);
    weights.weight.push_back(to - from);
  }
  return weights;
}

FixedTimeValues conditionalSurvivalAt(const AdjustedStudy& study,
                                      const double* z,
                                      CurveForm form,
                                      double t) {
  return conditionalValues(
      study, z, form, pointWeights(study.group(1), t), pointWeights(study.group(2), t));
}

FixedTimeValues conditionalRmst(const AdjustedStudy& study,
                                const double* z,
                                CurveForm form,
                                double tau) {
  return conditionalValues(
      study, z, form, areaWeights(study.group(1), tau), areaWeights(study.group(2), tau));
}

// The same t can fall on different step numbers in the two groups, so each looks it up in its own
// event times.
FixedTimeValues marginalSurvivalAt(const AdjustedStudy& study,
                                   const MarginalTarget& target,
                                   CurveForm form,
                                   double t,
                                   int threads) {
  return marginalValues(study,
                        target,
                        form,
                        pointWeights(study.group(1), t),
                        pointWeights(study.group(2), t),
                        threads);
}

FixedTimeValues marginalRmst(const AdjustedStudy& study,
                             const MarginalTarget& target,
                             CurveForm form,
                             double tau,
                             int threads) {
  return marginalValues(study,
                        target,
                        form,
                        areaWeights(study.group(1), tau),
                        areaWeights(study.group(2), tau),
                        threads);
}

}  // namespace pctdiff
