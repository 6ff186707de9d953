#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/study_table.h"
#include "engine/adjusted_study.h"
#include "engine/query_outcome.h"

namespace pctdiff::batch {

// Which engine answered a run: the double-precision engine with curves at
// centred covariates and exact, symmetric limits (the default), or the
// dialogue's single-precision engine (--as-dialogue), whose numbers are
// single-precision values and are written as such.
enum class Engine { kAdjusted, kDialogue };

// How the intervals' critical values were found: the chi-squared(1)
// points (the test), or calibrated by a bootstrap within the groups.
enum class IntervalMethod { kTest, kCalibrated };

// A calibrated query's bootstrap: the replicates kept and left out (their
// fit stopped or a group had no event; a curve did not reach the level),
// the critical values found, and whether too few were kept for an
// interval.
struct Calibration {
  bool made = false;
  int kept = 0;
  int leftOutFit = 0;
  int leftOutLevel = 0;
  double crit95 = 0.0;
  double crit90 = 0.0;
  bool failed = false;
};

// One row of the fit's coefficient table, with the hazard ratio exp(estimate).
struct Coefficient {
  std::string name;
  double estimate = 0.0;
  double se = 0.0;
  double z = 0.0;
  double pValue = 0.0;
  double hazardRatio = 0.0;
};

// One confidence interval; `found` is false when the level accepts no
// difference (the limits are then not defined), or only one: `singlePoint`
// is then set (the default engine's AdjustedInterval) and lower = upper is
// that difference, which is no interval.
struct Limits {
  bool found = false;
  double lower = 0.0;
  double upper = 0.0;
  bool singlePoint = false;
};

// One answered query, whichever engine answered it: the profile's name, the
// covariate values used, the level p with its survival level 1 - p, how the
// query ended, and the numbers that ending defines. timeDefined1 and
// timeDefined2 say which percentile times exist (a refused group has none,
// the other group keeps its own); the difference exists when both do; the
// limits when `found`. inside95 and inside90 say whether the difference lies
// within its interval. rangeLow and rangeHigh are the span of differences of
// the event times, which the dialogue's engine reports for kGridTooLarge.
struct QueryResult {
  std::string profile;
  // The 0-based position of the profile among those asked, which tells
  // apart two profiles given with the same name.
  int profileIndex = 0;
  std::vector<double> covariates;
  double p = 0.0;
  double survivalLevel = 0.0;
  QueryOutcome outcome = QueryOutcome::kRefusedGroup1;
  bool timeDefined1 = false;
  bool timeDefined2 = false;
  double Q1 = 0.0;
  double Q2 = 0.0;
  double difference = 0.0;
  Limits ci95;
  Limits ci90;
  bool inside95 = false;
  bool inside90 = false;
  double rangeLow = 0.0;
  double rangeHigh = 0.0;
  Calibration calibration;

  bool differenceDefined() const { return timeDefined1 && timeDefined2; }
};

// Everything a run of `pctdiff analyse` computed, before any writer runs:
// the data summary (the study table without its matrix is enough for the
// writers, but the matrix stays for those that draw the data), the fit and
// one result per profile and level, profiles outermost.
struct AnalysisResult {
  StudyTable table;
  Engine engine = Engine::kAdjusted;
  IntervalMethod interval = IntervalMethod::kTest;
  // The bootstrap of calibrated intervals: replicates and seed.
  int bootstrap = 0;
  std::uint64_t seed = 0;
  double loglik = 0.0;
  std::vector<Coefficient> coefficients;
  // The coefficients' covariance matrix, NEF by NEF (leading dimension
  // max(NEF, 1)), as the fit returned it.
  std::vector<double> covariance;
  // The fit's warnings, one line of text each.
  std::vector<std::string> warnings;
  std::vector<QueryResult> queries;
  // The critical values the queries were answered with, and the fitted
  // study and curve form of the run for writers that draw its curves and
  // statistic.
  double crit95 = 0.0;
  double crit90 = 0.0;
  AdjustedStudy adjusted;
  CurveForm form = CurveForm::kExponential;
  // The plot files written for this run, in page order (none without
  // --plot); the JSON lists them.
  std::vector<std::string> plots;

  // Whether the numbers are single-precision values (the dialogue's engine),
  // to be written as the shortest text that reads back as the same float.
  bool singlePrecision() const { return engine == Engine::kDialogue; }
};

// The status word of a query in CSV and JSON: not_reached_group1 or
// not_reached_group2 for a refused query, grid_too_large, no_interval when
// the times exist but neither level accepts a difference, bootstrap_failed
// when a calibrated query kept too few replicates, and ok when the 95%
// interval exists (the 90% one may not). A level that accepts a single
// difference only has no interval.
const char* statusWord(const QueryResult& query);

// The default engine's answer as a query result records it, and back.
void takeAnswer(const AdjustedAnswer& answer, QueryResult& query);
AdjustedAnswer adjustedAnswerOf(const QueryResult& query);

}  // namespace pctdiff::batch
