#pragma once

namespace pctdiff {

// The options with which the program fits the stratified model: the column
// roles of the fit matrix (time, censoring code, stratum) and the iteration
// controls. The dialogue uses the defaults; a front end that reports the fit
// itself sets IPRINT to 0.
struct FitOptions {
  int IRT = 1;             // time column
  int ICEN = 2;            // censoring-code column (0 = event, 1 = censored)
  int ISTRAT = 3;          // stratum column: the group value
  int MAXIT = 30;          // iteration limit
  float EPS = 1.0e-6f;     // convergence tolerance
  float RATIO = 10000.0f;  // limit of the group detection
  int IPRINT = 1;          // 1: the log-likelihood and coefficient table
};

}  // namespace pctdiff
