#pragma once

#include "analysis/data_file.h"
#include "analysis/difference_intervals.h"

namespace pctdiff {

// How a query ended.
enum class QueryOutcome {
  kRefusedGroup1,  // group 1's curve under z does not reach 1 - p
  kRefusedGroup2,  // group 2's curve does not reach it
  kGridTooLarge,   // the range of differences needs more grid points than a 32-bit count
  kNoDifference,   // no grid value accepted at 95% or at 90%
  kAnswered,
};

struct QueryAnswer {
  QueryOutcome outcome = QueryOutcome::kRefusedGroup1;
  float Q1 = 0.0f;  // percentile times, valid from kGridTooLarge on
  float Q2 = 0.0f;
  DifferenceIntervals intervals;  // the grid from kGridTooLarge on, the limits for kAnswered
};

// LPZ = sum over k of beta(k) * z(k), accumulated in single precision.
float linearPredictor(int nef, const float* beta, const float* z);

// Answers one query (covariates z, NEF values, and level p in (0, 1)) on the
// fitted study: for group 1 and then group 2 the event-time summaries, the
// survival curve, the refusal test, the percentile time and the variance;
// then the intervals for the difference. The group matrices are sorted in
// place by the first query and stay sorted. Both groups must have at least
// one event time. Prints nothing.
QueryAnswer answerQuery(Study& study, const float* z, float p, float crit95, float crit90);

}  // namespace pctdiff
