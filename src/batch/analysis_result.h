#pragma once

#include <string>
#include <vector>

#include "analysis/query.h"
#include "batch/study_table.h"

namespace pctdiff::batch {

// One row of the fit's coefficient table, with the hazard ratio exp(estimate).
struct Coefficient {
  std::string name;
  float estimate = 0.0f;
  float se = 0.0f;
  float z = 0.0f;
  float pValue = 0.0f;
  float hazardRatio = 0.0f;
};

// One answered query: the profile's name, the covariate values used, the
// level p with its survival level 1 - p, and the engine's answer.
struct QueryResult {
  std::string profile;
  std::vector<float> covariates;
  float p = 0.0f;
  float survivalLevel = 0.0f;
  QueryAnswer answer;
};

// Everything a run of `pctdiff analyse` computed, before any writer runs:
// the data summary (the study table without its matrix is enough for the
// writers, but the matrix stays for those that draw the data), the fit and
// one result per profile and level, profiles outermost.
struct AnalysisResult {
  StudyTable table;
  float loglik = 0.0f;
  std::vector<Coefficient> coefficients;
  // The fit's messages (warnings), one text each, as the error stack
  // printed them without the line breaks and the traceback.
  std::vector<std::string> warnings;
  std::vector<QueryResult> queries;
  // The fitted study and the critical values the queries were answered
  // with, for writers that draw the curves and the test statistic.
  FittedStudy fitted;
  float crit95 = 0.0f;
  float crit90 = 0.0f;
  // The plot files written for this run, in page order (none without
  // --plot); the JSON lists them.
  std::vector<std::string> plots;
};

// The status word of a query outcome in CSV and JSON: ok,
// not_reached_group1, not_reached_group2 or grid_too_large.
const char* statusWord(QueryOutcome outcome);

// Whether the answer defines the two times and their difference.
bool timesDefined(const QueryAnswer& answer);
// Whether the answer defines the 95% limits (level95 true) or the 90% ones:
// the grid was searched and the level accepted at least one grid value.
bool limitsDefined(const QueryAnswer& answer, bool level95);

}  // namespace pctdiff::batch
