/*
 * Turns a loaded and fitted study into per-group summaries, so that later queries need not repeat
 * the sorting or the sums over rows.
 */
#include "dialogue/fitted_study.h"

#include "engine/group_summaries.h"

namespace pctdiff {

namespace {

// Sorts the group's rows and forms its linear predictors and event-time
// summaries.
FittedGroup fitGroup(int n, int ncol, int nef, const float* A, const float* beta) {
  FittedGroup group;
  group.n = n;
  if (n <= 0) return group;
  const auto rows = static_cast<std::size_t>(n);
  group.rows.assign(A, A + rows * static_cast<std::size_t>(ncol));
  // Sorts the group's own copy, not the study's matrix. The predictors must be formed after this,
  // so that eta(i) belongs to sorted row i.
  SORT(n, ncol, group.rows.data());
  group.eta.assign(rows, 0.0f);
  rowPredictors(n, nef, group.rows.data(), n, beta, group.eta.data());
  // Assigns the base part only, leaving n, rows and eta as set above.
  static_cast<GroupEventTimes<float>&>(group) =
      summarizeEventTimes(n, nef, group.rows.data(), group.eta.data());
  return group;
}

}  // namespace

FittedStudy makeFittedStudy(const Study& study) {
  FittedStudy fitted;
  fitted.nobs1_ = study.nobs1;
  fitted.nobs2_ = study.nobs2;
  fitted.nef_ = study.nef;
  fitted.beta_ = study.beta;
  fitted.cov_ = study.cov;
  const auto cells =
      static_cast<std::size_t>(fitted.ldcov()) * static_cast<std::size_t>(fitted.ldcov());
  // With nef 0, ldcov() is 1, so cov_ is given at least one cell and an empty beta_ one zero; both
  // accessors then point at real storage.
  if (fitted.cov_.size() < cells) fitted.cov_.resize(cells, 0.0f);
  if (fitted.beta_.empty()) fitted.beta_.assign(1, 0.0f);
  fitted.group1_ =
      fitGroup(study.nobs1, study.ncol, study.nef, study.group1.data(), study.beta.data());
  fitted.group2_ =
      fitGroup(study.nobs2, study.ncol, study.nef, study.group2.data(), study.beta.data());
  return fitted;
}

}  // namespace pctdiff
