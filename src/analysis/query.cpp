/*
 * Answers questions about one fitted study for given covariates: the percentile times with the
 * intervals for their difference, the survival steps of a group, or the test statistic at chosen
 * grid points. All three start from the linear predictor and build a GroupQuery per group, where
 * curve fills the summaries, hazard and survival values that variance then reads. The fitted study
 * is only read; working arrays belong to the call. answerQuery stops at the first group whose
 * curve does not reach the level, before any variance is computed for that group.
 */
#include "analysis/query.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/group_summaries.h"
#include "analysis/survival_curve.h"
#include "analysis/survival_variance.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// One group's per-query results.
struct GroupQuery {
  GroupSummary summary;
  // S has KE + 1 values, S[0] = 1 being the curve before the first event time; G is KE by nef,
  // stored by column, and the other vectors have KE values.
  std::vector<float> h, H, S, G, QF, VS;
  float Q = 0.0f;

  // The view points into this object's vectors, so it is valid only while they live and are not
  // reassigned. S is passed from its second value on, so that S(1) belongs to v(1).
  GroupCurveView view(int ldg) const {
    return {summary.KE, summary.v.data(), S.data() + 1, VS.data(), G.data(), ldg};
  }
};

// Summaries and curve of one group under LPZ. The group matrix is copied,
// since the summaries sort it in place.
void curve(int n, const float* A, const Study& study, float LPZ, GroupQuery& group) {
  std::vector<float> rows(A,
                          A + static_cast<std::size_t>(n) * static_cast<std::size_t>(study.ncol));
  summarizeGroup(n, study.ncol, study.nef, rows.data(), study.beta.data(), group.summary);
  const int KE = group.summary.KE;
  group.h.assign(static_cast<std::size_t>(KE), 0.0f);
  group.H.assign(static_cast<std::size_t>(KE), 0.0f);
  group.S.assign(static_cast<std::size_t>(KE) + 1, 1.0f);
  baselineHazard(KE,
                 group.summary.dPrime.data(),
                 group.summary.s0Prime.data(),
                 group.h.data(),
                 group.H.data());
  survivalCurve(KE, group.h.data(), LPZ, group.S.data());
}

// Summaries, curve and refusal test; false when the level is not reached.
bool curveAndPercentile(
    int n, const float* A, const Study& study, float LPZ, float p, GroupQuery& group) {
  curve(n, A, study, LPZ, group);
  const int KE = group.summary.KE;
  // Reads S[1], so KE must be at least 1. The test must precede percentileTime, which falls back
  // to the first event time when the curve is already below the level there and could then
  // extrapolate.
  if (!levelReached(KE, group.S.data(), p)) return false;
  // For p = 0.5 and S = 0.8, 0.6, 0.4 at v(1..3), the last value at or above 0.5 is the second,
  // and Q lies halfway between v(2) and v(3).
  group.Q = percentileTime(KE, group.summary.v.data(), group.S.data(), p);
  return true;
}

// Must run after curve, whose summary, H and S it reads. The eta values follow the row order of
// curve's sorted copy, so A has to be in that same order for row j and eta(j) to belong together.
void variance(
    int n, const float* A, const Study& study, const float* z, float LPZ, GroupQuery& group) {
  const int KE = group.summary.KE;
  const int nef = study.nef;
  group.G.assign(static_cast<std::size_t>(KE) * static_cast<std::size_t>(std::max(nef, 1)), 0.0f);
  group.QF.assign(static_cast<std::size_t>(KE), 0.0f);
  group.VS.assign(static_cast<std::size_t>(KE), 0.0f);
  survivalVariance(KE,
                   n,
                   nef,
                   study.ncol,
                   A,
                   group.summary.v.data(),
                   group.summary.eta.data(),
                   group.H.data(),
                   group.S.data() + 1,
                   z,
                   LPZ,
                   study.cov.data(),
                   std::max(nef, 1),
                   group.G.data(),
                   KE,
                   group.QF.data(),
                   group.VS.data());
}

}  // namespace

// Uses the same rounding after each term as rowPredictors, so a z equal to the covariates of a row
// gives the eta of that row.
float linearPredictor(int nef, const float* beta, const float* z) {
  Vec1<const float> coefficient(beta);
  Vec1<const float> covariate(z);
  float sum = 0.0f;
  for (int k = 1; k <= nef; ++k) {
    sum = static_cast<float>(sum + static_cast<double>(coefficient(k)) * covariate(k));
  }
  return sum;
}

// Sorts its own copy, leaving the argument as it was. The sorted order matters to variance, which
// is handed these matrices directly, whereas curve sorts a copy in each query.
FittedStudy makeFittedStudy(const Study& study) {
  FittedStudy fitted;
  fitted.study = study;
  SORT(study.nobs1, study.ncol, fitted.study.group1.data());
  SORT(study.nobs2, study.ncol, fitted.study.group2.data());
  return fitted;
}

QueryAnswer answerQuery(
    const FittedStudy& fitted, const float* z, float p, float crit95, float crit90) {
  const Study& study = fitted.study;
  QueryAnswer answer;
  const float LPZ = linearPredictor(study.nef, study.beta.data(), z);
  GroupQuery group1;
  GroupQuery group2;

  // Set ahead of the test so that the early return already carries the right outcome. When both
  // groups would be refused, group 1 is the one reported.
  answer.outcome = QueryOutcome::kRefusedGroup1;
  if (!curveAndPercentile(study.nobs1, study.group1.data(), study, LPZ, p, group1)) return answer;
  answer.Q1 = group1.Q;
  variance(study.nobs1, study.group1.data(), study, z, LPZ, group1);

  answer.outcome = QueryOutcome::kRefusedGroup2;
  if (!curveAndPercentile(study.nobs2, study.group2.data(), study, LPZ, p, group2)) return answer;
  answer.Q2 = group2.Q;
  variance(study.nobs2, study.group2.data(), study, z, LPZ, group2);

  answer.intervals = differenceIntervals(study.nef,
                                         group1.view(group1.summary.KE),
                                         group2.view(group2.summary.KE),
                                         study.cov.data(),
                                         std::max(study.nef, 1),
                                         LPZ,
                                         p,
                                         crit95,
                                         crit90);
  // Both levels must have accepted a grid point; an interval at one level alone still ends as
  // kNoDifference.
  const bool found = answer.intervals.found95 && answer.intervals.found90;
  // Tested before found, because differenceIntervals returns without computing any statistic for
  // such a grid, and the flags then say nothing about the difference.
  if (answer.intervals.grid.tooLarge) {
    answer.outcome = QueryOutcome::kGridTooLarge;
  } else {
    answer.outcome = found ? QueryOutcome::kAnswered : QueryOutcome::kNoDifference;
  }
  return answer;
}

// Any group number other than 1 selects group 2. There is no level to reach here, so a group
// without event times gives two empty vectors.
SurvivalSteps survivalSteps(const FittedStudy& fitted, int group, const float* z) {
  const Study& study = fitted.study;
  const float LPZ = linearPredictor(study.nef, study.beta.data(), z);
  GroupQuery result;
  if (group == 1) {
    curve(study.nobs1, study.group1.data(), study, LPZ, result);
  } else {
    curve(study.nobs2, study.group2.data(), study, LPZ, result);
  }
  const auto KE = static_cast<std::size_t>(result.summary.KE);
  SurvivalSteps steps;
  // v has room for every row, but only its first KE entries are event times.
  steps.time.assign(result.summary.v.begin(),
                    result.summary.v.begin() + static_cast<std::ptrdiff_t>(KE));
  // Skips S[0], so that survival and time pair up index by index.
  steps.survival.assign(result.S.begin() + 1,
                        result.S.begin() + 1 + static_cast<std::ptrdiff_t>(KE));
  return steps;
}

// Recomputes, for the chosen grid points alone, the minimum that differenceIntervals finds over
// the whole grid. It forms the cross-covariance anew for each pair of times instead of storing a
// matrix, which suits a short list of points. A point with no finite statistic stays at infinity,
// where differenceIntervals would substitute kNoStatistic. The level is not tested first, but both
// groups need at least one event time.
std::vector<float> smallestStatistics(const FittedStudy& fitted,
                                      const float* z,
                                      float p,
                                      const DifferenceGrid& grid,
                                      const std::vector<std::int64_t>& points) {
  const Study& study = fitted.study;
  const float LPZ = linearPredictor(study.nef, study.beta.data(), z);
  GroupQuery group1;
  GroupQuery group2;
  curve(study.nobs1, study.group1.data(), study, LPZ, group1);
  variance(study.nobs1, study.group1.data(), study, z, LPZ, group1);
  curve(study.nobs2, study.group2.data(), study, LPZ, group2);
  variance(study.nobs2, study.group2.data(), study, z, LPZ, group2);
  const int KE1 = group1.summary.KE;
  const int KE2 = group2.summary.KE;
  const int nef = study.nef;
  Vec1<const float> tau1(group1.summary.v.data());
  Vec1<const float> tau2(group2.summary.v.data());
  Vec1<const float> S1(group1.S.data() + 1);
  Vec1<const float> S2(group2.S.data() + 1);
  Vec1<const float> VS1(group1.VS.data());
  Vec1<const float> VS2(group2.VS.data());
  ColMajor<const float> G1(group1.G.data(), KE1);
  ColMajor<const float> G2(group2.G.data(), KE2);
  ColMajor<const float> V(study.cov.data(), std::max(nef, 1));
  const double scale = std::exp(2.0 * static_cast<double>(LPZ));
  const double level = 1.0 - static_cast<double>(p);

  std::vector<float> values(points.size(), std::numeric_limits<float>::infinity());
  for (std::size_t index = 0; index < points.size(); ++index) {
    const float delta = grid.point(points[index]);
    for (int j = 1; j <= KE2; ++j) {
      const float t = static_cast<float>(static_cast<double>(tau2(j)) + delta);
      // Outside group 1's event times no pair is formed. The lower bound also keeps i at 1 or
      // above, since an earlier t would give index 0.
      if (t < tau1(1) || t > tau1(KE1)) continue;
      // Counts the event times not after t, which is the index of the last of them: for tau1 = 2,
      // 5, 9 both t = 5 and t = 6 give i = 2.
      const int i =
          static_cast<int>(std::upper_bound(tau1.at(1), tau1.at(1) + KE1, t) - tau1.at(1));
      double QQ = 0.0;
      for (int k = 1; k <= nef; ++k) {
        double row = 0.0;
        for (int l = 1; l <= nef; ++l) row += static_cast<double>(G1(i, l)) * V(l, k);
        QQ += row * G2(j, k);
      }
      // Both casts to float repeat the rounding in differenceIntervals, so the two routines agree
      // on cv and on W.
      const double cv =
          static_cast<float>(scale * (static_cast<double>(S1(i)) * S2(j)) * static_cast<float>(QQ));
      const double e1 = S1(i) - level;
      const double e2 = S2(j) - level;
      const float DD = static_cast<float>(static_cast<double>(VS1(i)) * VS2(j) - cv * cv);
      // The quadratic form of (e1, e2) in the inverse of their 2 by 2 covariance matrix, DD being
      // its determinant. With VS1 = VS2 = 0.01, cv = 0, e1 = 0.1 and e2 = 0.2 it is 0.0005 /
      // 0.0001 = 5.
      const float W = static_cast<float>(
          (e1 * e1 * VS2(j) + e2 * e2 * VS1(i) - 2.0 * e1 * e2 * cv) / static_cast<double>(DD));
      // A zero determinant makes W infinite or not a number, and such a pair is passed over.
      if (std::isfinite(W) && W < values[index]) values[index] = W;
    }
  }
  return values;
}

}  // namespace pctdiff
