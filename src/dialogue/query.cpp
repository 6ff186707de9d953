/*
 * Evaluates percentile-time queries for two groups against an already fitted study, which is only
 * read. The covariates are reduced once to the scalar LPZ, and both groups' curves are built from
 * that same value. Each group's results gather in its own GroupQuery: the curve comes first, then
 * the percentile time, then the variance, which reads the curve. Views of the two GroupQuery
 * objects then feed the interval search or the point statistics.
 */
#include "dialogue/query.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/survival_curve.h"
#include "engine/survival_variance.h"
#include "numeric/column_major.h"
#include "numeric/distributions.h"

namespace pctdiff {

namespace {

// One group's per-query results: the curve S(0..KE) under LPZ and, once the
// level is reached, the percentile time and the variance.
struct GroupQuery {
  const FittedGroup* group = nullptr;
  // S has KE + 1 elements, with S[0] the value before the first event time. Callees that pair
  // survival with tau get S.data() + 1: with KE = 3 they see S[1..3] beside tau[0..2].
  std::vector<float> S, G, QF, VS;
  float Q = 0.0f;

  // The view holds raw pointers into this object and its group, so both must outlive it and the
  // vectors must not be resized while it is in use.
  GroupCurveView view() const {
    return {group->KE,
            group->tau.data(),
            S.data() + 1,
            VS.data(),
            G.data(),
            std::max(group->KE, 1),
            QF.data()};
  }
};

void curve(const FittedGroup& group, float LPZ, GroupQuery& query) {
  query.group = &group;
  query.S.assign(static_cast<std::size_t>(group.KE) + 1, 1.0f);
  survivalCurve(group.KE, group.h.data(), LPZ, query.S.data());
}

// Curve and refusal test; false when the level is not reached.
bool curveAndPercentile(const FittedGroup& group, float LPZ, float p, GroupQuery& query) {
  curve(group, LPZ, query);
  // Without an event time the curve stays at 1 and reaches no level.
  if (group.KE == 0) return false;
  // Q is written only once this test passes, so on refusal it keeps its initial 0.
  if (!levelReached(group.KE, query.S.data(), p)) return false;
  query.Q = percentileTime(group.KE, group.tau.data(), query.S.data(), p);
  return true;
}

// Needs curve() to have run on the same query, since it reads query.group and S.
void variance(const FittedStudy& study, const float* z, float LPZ, GroupQuery& query) {
  curveVariance(*query.group,
                study.nef(),
                z,
                LPZ,
                study.cov(),
                study.ldcov(),
                query.S.data() + 1,
                query.G,
                query.QF,
                query.VS);
}

}  // namespace

float linearPredictor(int nef, const float* beta, const float* z) {
  Vec1<const float> coefficient(beta);
  Vec1<const float> covariate(z);
  float sum = 0.0f;
  for (int k = 1; k <= nef; ++k) {
    // The product and the addition are done in double, but the sum is rounded to float at every
    // term. A sum of 16777216 plus a term of 1 therefore stays 16777216, and a double accumulator
    // could change the last digits of LPZ.
    sum = static_cast<float>(sum + static_cast<double>(coefficient(k)) * covariate(k));
  }
  return sum;
}

QueryAnswer answerQuery(
    const FittedStudy& study, const float* z, float p, float crit95, float crit90) {
  QueryAnswer answer;
  const float LPZ = linearPredictor(study.nef(), study.beta(), z);
  GroupQuery group1;
  GroupQuery group2;

  // The outcome is set ahead of the test so that the early return already carries the refusal.
  answer.outcome = QueryOutcome::kRefusedGroup1;
  if (!curveAndPercentile(study.group(1), LPZ, p, group1)) return answer;
  answer.Q1 = group1.Q;
  variance(study, z, LPZ, group1);

  answer.outcome = QueryOutcome::kRefusedGroup2;
  if (!curveAndPercentile(study.group(2), LPZ, p, group2)) return answer;
  answer.Q2 = group2.Q;
  variance(study, z, LPZ, group2);

  answer.intervals = differenceIntervals(study.nef(),
                                         group1.view(),
                                         group2.view(),
                                         study.cov(),
                                         study.ldcov(),
                                         LPZ,
                                         p,
                                         crit95,
                                         crit90);
  // Both levels must give limits: an interval found at only one of them is reported as
  // kNoDifference. An oversized grid takes precedence over either result.
  const bool found = answer.intervals.found95 && answer.intervals.found90;
  if (answer.intervals.grid.tooLarge) {
    answer.outcome = QueryOutcome::kGridTooLarge;
  } else {
    answer.outcome = found ? QueryOutcome::kAnswered : QueryOutcome::kNoDifference;
  }
  return answer;
}

SurvivalSteps survivalSteps(const FittedStudy& study, int group, const float* z) {
  const float LPZ = linearPredictor(study.nef(), study.beta(), z);
  const FittedGroup& fitted = study.group(group);
  GroupQuery query;
  curve(fitted, LPZ, query);
  SurvivalSteps steps;
  steps.time = fitted.tau;
  // Dropping S[0] lines survival up with time element by element; with KE = 0 both are empty.
  steps.survival.assign(query.S.begin() + 1, query.S.end());
  return steps;
}

std::vector<float> smallestStatistics(const FittedStudy& study,
                                      const float* z,
                                      float p,
                                      const DifferenceGrid& grid,
                                      const std::vector<std::int64_t>& points) {
  const float LPZ = linearPredictor(study.nef(), study.beta(), z);
  GroupQuery group1;
  GroupQuery group2;
  // Unlike answerQuery, nothing here tests whether the curves reach level p.
  curve(study.group(1), LPZ, group1);
  variance(study, z, LPZ, group1);
  curve(study.group(2), LPZ, group2);
  variance(study, z, LPZ, group2);
  if (study.group(1).KE == 0 || study.group(2).KE == 0) {
    // The result keeps one entry per requested point, so callers can index it like points.
    return std::vector<float>(points.size(), std::numeric_limits<float>::infinity());
  }
  return pointStatistics(
      study.nef(), group1.view(), group2.view(), study.cov(), study.ldcov(), LPZ, p, grid, points);
}

DialogueCriticalValues dialogueCriticalValues() {
  const float crit95 = CHIIN(0.95f, 1.0f);
  const float crit90 = CHIIN(0.90f, 1.0f);
  return {crit95, crit90};
}

}  // namespace pctdiff
