#include "analysis/query.h"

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
  std::vector<float> h, H, S, G, QF, VS;
  float Q = 0.0f;

  GroupCurveView view(int ldg) const {
    return {summary.KE, summary.v.data(), S.data() + 1, VS.data(), G.data(), ldg};
  }
};

// Summaries, curve and refusal test; false when the level is not reached.
bool curveAndPercentile(
    int n, float* A, const Study& study, float LPZ, float p, GroupQuery& group) {
  summarizeGroup(n, study.ncol, study.nef, A, study.beta.data(), group.summary);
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
  if (!levelReached(KE, group.S.data(), p)) return false;
  group.Q = percentileTime(KE, group.summary.v.data(), group.S.data(), p);
  return true;
}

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

float linearPredictor(int nef, const float* beta, const float* z) {
  Vec1<const float> coefficient(beta);
  Vec1<const float> covariate(z);
  float sum = 0.0f;
  for (int k = 1; k <= nef; ++k) {
    sum = static_cast<float>(sum + static_cast<double>(coefficient(k)) * covariate(k));
  }
  return sum;
}

QueryAnswer answerQuery(Study& study, const float* z, float p, float crit95, float crit90) {
  QueryAnswer answer;
  const float LPZ = linearPredictor(study.nef, study.beta.data(), z);
  GroupQuery group1;
  GroupQuery group2;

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
  const bool found = answer.intervals.found95 && answer.intervals.found90;
  if (answer.intervals.grid.tooLarge) {
    answer.outcome = QueryOutcome::kGridTooLarge;
  } else {
    answer.outcome = found ? QueryOutcome::kAnswered : QueryOutcome::kNoDifference;
  }
  return answer;
}

}  // namespace pctdiff
