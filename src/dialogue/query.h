#pragma once

#include <cstdint>
#include <vector>

#include "dialogue/difference_intervals.h"
#include "dialogue/fitted_study.h"
#include "engine/query_outcome.h"

namespace pctdiff {

struct QueryAnswer {
  QueryOutcome outcome = QueryOutcome::kRefusedGroup1;
  float Q1 = 0.0f;  // percentile times, when timesDefined(outcome)
  float Q2 = 0.0f;
  DifferenceIntervals intervals;  // the grid when timesDefined, the limits when intervalsSearched
};

// LPZ = sum over k of beta(k) * z(k), accumulated in single precision.
float linearPredictor(int nef, const float* beta, const float* z);

// Answers one query (covariates z, NEF values, and level p in (0, 1)) on the
// fitted study: for group 1 and then group 2 the survival curve, the refusal
// test, the percentile time and the variance; then the intervals for the
// difference. A group without an event time refuses the query (its curve
// stays at 1). Reads the study only and prints nothing, so queries may run
// on several threads.
QueryAnswer answerQuery(
    const FittedStudy& study, const float* z, float p, float crit95, float crit90);

// The dialogue's critical values, CHIIN(0.95, 1) and CHIIN(0.90, 1): the
// chi-squared(1) points rounded to seven significant digits, 3.841459 and
// 2.705543, which every answer of the dialogue's engine is found with.
// CHIIN registers on the error stack, so a caller on several threads holds
// the lock of the dialogue's fits around it.
struct DialogueCriticalValues {
  float crit95 = 0.0f;
  float crit90 = 0.0f;
};
DialogueCriticalValues dialogueCriticalValues();

// One group's survival curve under z, as the query computes it: the event
// times v(1..KE) and the estimate S(i) just after v(i). The curve is 1
// before v(1) and a step function between event times.
struct SurvivalSteps {
  std::vector<float> time;
  std::vector<float> survival;
};
SurvivalSteps survivalSteps(const FittedStudy& study, int group, const float* z);

// The smallest finite test statistic W over the pairs covering each of the
// given grid points (1-based indices into `grid`, ascending), or +infinity
// at a point that no pair with a finite W covers. A point is accepted at a
// level exactly when its value is at most that level's critical value, so
// the values agree with the limits answerQuery reports for the same query.
// `grid` is the grid of an answered query (answer.intervals.grid); with a
// group without event times every value is +infinity.
std::vector<float> smallestStatistics(const FittedStudy& study,
                                      const float* z,
                                      float p,
                                      const DifferenceGrid& grid,
                                      const std::vector<std::int64_t>& points);

}  // namespace pctdiff
