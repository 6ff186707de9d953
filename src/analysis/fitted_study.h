#pragma once

#include "analysis/data_file.h"

namespace pctdiff {

// The fitted study: everything a query needs that depends on neither the
// covariates z nor the level p, built once after the fit and never changed.
// Queries read it through const references, so several threads may answer
// queries on one study at the same time.
//
// `study` holds the counts, the coefficients and their covariance as the fit
// returned them, and the group matrices sorted by time.
struct FittedStudy {
  Study study;

  int nobs1() const { return study.nobs1; }
  int nobs2() const { return study.nobs2; }
  int nef() const { return study.nef; }
  const float* beta() const { return study.beta.data(); }
  const float* cov() const { return study.cov.data(); }
};

// Builds the fitted study from a loaded and fitted Study.
FittedStudy makeFittedStudy(const Study& study);

}  // namespace pctdiff
