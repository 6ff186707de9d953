/*
 * Answers one query: both curves, each group's percentile time, then the limits of the difference.
 * The variances are formed only once both times exist, since a refused query returns without using
 * them.
 */
#include <vector>

#include "engine/adjusted_curve.h"
#include "engine/adjusted_study.h"
#include "engine/exact_intervals.h"
#include "engine/survival_curve.h"

namespace pctdiff {

namespace {

// The group's percentile time when its curve falls to the level.
bool percentile(const GroupCurve& curve, double p, double& Q) {
  const AdjustedGroup& group = *curve.group;
  // On false Q keeps its earlier value. With p = 0.25 the curve must come down to 0.75, so one
  // ending at 0.8 gives no time.
  if (group.KE == 0 || !fallsToLevel(group.KE, curve.S.data(), p)) return false;
  Q = percentileTime(group.KE, group.tau.data(), curve.S.data(), p);
  return true;
}

}  // namespace

AdjustedAnswer answerAdjusted(const AdjustedStudy& study,
                              const double* z,
                              double p,
                              CurveForm form,
                              double crit95,
                              double crit90) {
  return answerAdjusted(study, z, p, form, bothLimits(crit95, crit90));
}

AdjustedAnswer answerAdjusted(const AdjustedStudy& study,
                              const double* z,
                              double p,
                              CurveForm form,
                              const LimitCriticalValues& crit) {
  AdjustedAnswer answer;
  QueryCurves curves;
  curves.query = centredQuery(study, z);
  curves.one = groupSurvival(study.group(1), curves.query.LPZ, form);
  curves.two = groupSurvival(study.group(2), curves.query.LPZ, form);
  answer.timeDefined1 = percentile(curves.one, p, answer.Q1);
  answer.timeDefined2 = percentile(curves.two, p, answer.Q2);
  if (!answer.timeDefined1 || !answer.timeDefined2) {
    // The time that was found stays in the answer, while difference keeps its default of 0.
    answer.outcome = refusalOf(answer.timeDefined1, answer.timeDefined2);
    return answer;
  }
  answer.difference = answer.Q1 - answer.Q2;
  // The pair statistics behind the limits need G and VS of both groups, so these calls must
  // precede differenceLimits.
  groupVariance(study, curves.query, curves.one);
  groupVariance(study, curves.query, curves.two);
  setLimits(differenceLimits(study, curves, p, crit), answer);
  return answer;
}

}  // namespace pctdiff
