#pragma once

#include <string>
#include <vector>

#include "dialogue/covariate_fit.h"

namespace pctdiff {

// Capacities of the driver's per-covariate arrays and the dimension limits.
inline constexpr int kMaxObservations = 2000;
inline constexpr int kMaxColumns = 15;

// SORT(n, m, A): sorts the rows of the n by m matrix A (leading dimension n,
// column-major) in place into ascending order of column 1. Rows with equal
// times keep their order (the sort is stable), so the result is the one of a
// bubble sort that exchanges neighbours only when the first is strictly
// greater. With n <= 1 nothing happens. Column 1 must hold no NaN; the data
// file loader refuses non-finite values.
void SORT(int n, int m, float* A);

// The loaded sample and the fitted model, kept for the whole run.
//
// `fit` is the N by NCOL fit matrix (leading dimension N): the data as read
// with column 2 replaced by 1 - status (0 = event observed, 1 = censored),
// sorted by time. `group1` (NOBS1 by NCOL) and `group2` (NOBS2 by NCOL) are
// its rows 1..NOBS1 and NOBS1+1..N taken after the status change and before
// the sort, so the group of an observation is given by its position in the
// file. `beta` holds the NEF coefficient estimates and `cov` their NEF by NEF
// covariance matrix (leading dimension NEF), as returned by the fit;
// `coef` is the fit's NEF by 4 coefficient table (leading dimension NEF:
// estimate, standard error, z, two-sided p-value) and `loglik` the log
// partial likelihood at the estimates.
struct Study {
  int nobs1 = 0;
  int nobs2 = 0;
  int nef = 0;
  int ncol = 0;
  std::vector<float> fit;
  std::vector<float> group1;
  std::vector<float> group2;
  std::vector<float> beta;
  std::vector<float> cov;
  std::vector<float> coef;
  float loglik = 0.0f;
};

// Builds the fit and group matrices of `study` from the NOBS1 + NOBS2 by
// NEF + 3 data matrix DATA (leading dimension NOBS1 + NOBS2) in the data
// file's layout: time, status (1 = event, 0 = censored), group value,
// covariates; rows 1..NOBS1 are group 1. The counts must be non-negative.
void buildStudy(int nobs1, int nobs2, int nef, const float* data, Study& study);

// Reads NOBS1 + NOBS2 observations of NEF + 3 free-form reals from the file
// at `path`, observation by observation (values beyond the last needed one
// are ignored), and builds the fit and group matrices of `study`. Throws
// InputError, naming the observation and the column, when the file cannot be
// opened, a value is not a real number or is not finite in single precision,
// or the file ends early. The counts must have passed the dimension limits
// and be non-negative.
void loadStudy(const std::string& path, int nobs1, int nobs2, int nef, Study& study);

// Fits the Cox model stratified by the group value (column 3) with PHGLM,
// which prints its summary report when options.printLevel asks for it, and
// keeps column 1 of COEF and COV in `study.beta` and `study.cov`, the whole
// coefficient table in `study.coef` and the log-likelihood in
// `study.loglik`. Faults of the fit are handled by the error stack.
void fitStudy(Study& study, const FitOptions& options = FitOptions{});

}  // namespace pctdiff
