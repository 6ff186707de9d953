#pragma once

#include <vector>

namespace pctdiff {

// The options with which the program fits the stratified model: the column
// roles of the observation matrix (time, censoring code, stratum) and the
// iteration controls. The dialogue uses the defaults; a front end that
// reports the fit itself sets IPRINT to 0.
struct FitOptions {
  int IRT = 1;             // time column
  int ICEN = 2;            // censoring-code column (0 = event, 1 = censored)
  int ISTRAT = 3;          // stratum column: the group value
  int MAXIT = 30;          // iteration limit
  float EPS = 1.0e-6f;     // convergence tolerance
  float RATIO = 10000.0f;  // limit of the group detection
  int IPRINT = 1;          // 1: the log-likelihood and coefficient table
  // false: the case statistics are not formed (CASE comes back empty)
  // unless IPRINT = 2 prints them; nothing else changes.
  bool caseStatistics = true;
};

// What the fit returns, by name (the arguments of PHGLM with the same
// names). COEF is NCOEF by 4 (estimate, standard error, z, two-sided
// p-value) and COV NCOEF by NCOEF, both with leading dimension max(NEF, 1);
// CASE is NROW by 5 (leading dimension max(NROW, 1)); ISTRNUM has NROW
// entries, XBAR and STEP NCOEF.
struct CovariateFit {
  int NCOEF = 0;
  std::vector<float> COEF;
  float LOGLIK = 0.0f;
  std::vector<float> COV;
  std::vector<float> XBAR;
  std::vector<float> CASE;
  std::vector<float> STEP;
  std::vector<int> ISTRNUM;
  int NMISSROW = 0;
  int LDCOEF = 1;  // the leading dimension of COEF and COV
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
