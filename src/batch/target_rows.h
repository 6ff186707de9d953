#pragma once

#include "batch/study_problem_text.h"
#include "engine/analysis.h"
#include "engine/study.h"
#include "engine/study_columns.h"

namespace pctdiff::batch {

// The rows of a target of marginal profiles that a front end hands over
// (the rows of --target, a data frame of the R package): the engine's
// request of those rows (TargetKind::kRows, fixed rows in the study's
// data-matrix columns), the rows read and those left out for a missing
// value.
struct TargetRows {
  TargetRequest request;
  int rowsRead = 0;
  int rowsLeftOut = 0;
};

// The target rows of `columns`, whose covariates are the cells of the
// covariates of `study` in its order (the time, status and group columns
// are not used), each read as the study reads it: a number as a number
// (numbers as columns.decimalComma says), a factor's text or label as the
// study's level of the same text or number ("2.0" is the level "2"), set
// into its indicator columns. A row with a missing value in any covariate
// is left out and counted; without covariates (--covariates none) every
// row is a target row.
//
// Throws InputProblem, worded by `words` ("FILE:LINE: column \"age\":
// ..."), for a number that is no number or no finite number (or has an
// undeclared decimal comma, when columns.tellDecimalComma), a value of a
// factor that is none of the study's levels (listing them), no rows at
// all, and no row left.
TargetRows targetRows(const StudyColumns& columns,
                      const StudyTable& study,
                      const StudyWords& words);

}  // namespace pctdiff::batch
