#pragma once

#include <vector>

namespace pctdiff {

// The options with which the program fits the stratified model: the column
// roles of the observation matrix (time, censoring code, stratum) and the
// iteration controls, each the PHGLM argument named beside it. The dialogue
// uses the defaults; a front end that reports the fit itself sets
// printLevel to 0.
struct FitOptions {
  int timeColumn = 1;      // IRT
  int censorColumn = 2;    // ICEN: censoring codes, 0 = event, 1 = censored
  int stratumColumn = 3;   // ISTRAT: the group value
  int maxIterations = 30;  // MAXIT
  float eps = 1.0e-6f;     // EPS: convergence tolerance
  float ratio = 10000.0f;  // RATIO: limit of the group detection
  int printLevel = 1;      // IPRINT; 1: the log-likelihood and coefficient table
  // false: caseTable comes back empty, and the case statistics are formed
  // only when printLevel 2 prints them; nothing else changes.
  bool caseStatistics = true;
};

// What the fit returns, each the PHGLM output named beside it. coef is
// coefficientCount by 4 (estimate, standard error, z, two-sided p-value)
// and cov coefficientCount by coefficientCount, both with leading dimension
// leadingDimension = max(NEF, 1); caseTable is NROW by 5 (leading dimension
// max(NROW, 1)), or empty when options.caseStatistics is false; strata has
// NROW entries, means and step coefficientCount.
struct CovariateFit {
  int coefficientCount = 0;      // NCOEF
  std::vector<float> coef;       // COEF
  float loglik = 0.0f;           // LOGLIK
  std::vector<float> cov;        // COV
  std::vector<float> means;      // XBAR
  std::vector<float> caseTable;  // CASE
  std::vector<float> step;       // STEP
  std::vector<int> strata;       // ISTRNUM
  int missingRows = 0;           // NMISSROW
  int leadingDimension = 1;      // LDCOEF = LDCOV
};

// fitCovariates(NROW, NCOL, X, LDX, NEF, options, fit): the program's one
// call of PHGLM. Each of the NEF covariates is an effect of its own, one
// variable in column k + 3 of X (NROW by NCOL, leading dimension LDX); no
// frequency column, no fixed term, no classification variables, no initial
// estimates, the common risk set for ties, a class-value capacity of 10.
// The column roles, the iteration controls and the report level come from
// `options`. X is handed to PHGLM (which returns it as given); the outputs
// are sized here. Faults are reported through the error stack, as by PHGLM.
void fitCovariates(
    int NROW, int NCOL, float* X, int LDX, int NEF, const FitOptions& options, CovariateFit& fit);

}  // namespace pctdiff
