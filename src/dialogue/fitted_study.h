#pragma once

#include <vector>

#include "dialogue/data_file.h"
#include "engine/group_summaries.h"

namespace pctdiff {

// One group of the fitted study: everything about it that depends on
// neither the covariates z nor the level p of a query.
//
// `rows` is the group matrix (n by ncol, leading dimension n) sorted by time
// with a stable sort; `eta` the linear predictors of its rows. The KE event
// times (the distinct times with at least one event) ascend strictly in
// `tau`; at event time i, `d` counts its events, `s0` sums the risk weights
// exp(eta) over the rows with time at least tau(i), `e` (KE by nef, leading
// dimension KE) holds the risk-weighted covariate means, `h` and `H` the
// baseline hazard and its cumulative sum, `dH` the increments of H and `VA`
// the baseline part of the variance (baselineVariance): the summaries of
// GroupEventTimes. Vectors are indexed from 1 through Vec1/ColMajor.
struct FittedGroup : GroupEventTimes<float> {
  int n = 0;
  std::vector<float> rows;
  std::vector<float> eta;
};

// The fitted study: the counts, the coefficients and their covariance as the
// fit returned them, and both groups' summaries. Built once after the fit by
// makeFittedStudy and never changed; queries read it through const
// references, so several threads may answer queries on one study at once.
class FittedStudy {
 public:
  int nobs1() const { return nobs1_; }
  int nobs2() const { return nobs2_; }
  int nef() const { return nef_; }
  int ncol() const { return nef_ + 3; }
  // The NEF coefficient estimates and their NEF by NEF covariance matrix
  // (leading dimension max(NEF, 1)).
  const float* beta() const { return beta_.data(); }
  const float* cov() const { return cov_.data(); }
  int ldcov() const { return nef_ > 1 ? nef_ : 1; }
  // Group 1 or 2.
  const FittedGroup& group(int which) const { return which == 1 ? group1_ : group2_; }

 private:
  friend FittedStudy makeFittedStudy(const Study& study);

  int nobs1_ = 0;
  int nobs2_ = 0;
  int nef_ = 0;
  std::vector<float> beta_;
  std::vector<float> cov_;
  FittedGroup group1_;
  FittedGroup group2_;
};

// Builds the fitted study from a loaded and fitted Study (the group matrices
// as loaded, in file order).
FittedStudy makeFittedStudy(const Study& study);

}  // namespace pctdiff
