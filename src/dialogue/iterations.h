#pragma once

namespace pctdiff {

// Fits the model once the preparation stage has screened and ordered the
// rows: means, strata, tie groups, damped Newton-Raphson iterations, the
// strata correction, then the final evaluation, case statistics, covariance
// and coefficient statistics.
//
// X(NCOL,NROW) is the transposed observation matrix (observation i is
// column i). On entry COEF column 1 holds the starting coefficients,
// IWKORD(1..NROW) the processing order (rows of a stratum contiguous, times
// non-increasing within a stratum), ISTRNUM(i) is 0 or -1, NMISSROW is 0.
//
// caseStatistics, which follows the 37 arguments and is true unless given:
// false leaves CASE as work space, with its contents on return unspecified,
// unless IPRINT = 2 has it printed; every other output, the report and the
// messages are the same either way.
//
// When the last accepted iteration evaluated the likelihood at the
// estimates with the exact information (and no strata were formed), its
// results are those of the final evaluation, which is then not repeated.
void P3GLM(int NROW,
           int NCOL,
           const float* X,
           int IRT,
           int IFRQ,
           int IFIX,
           int ICEN,
           int ISTRAT,
           int MAXIT,
           float EPS,
           float RATIO,
           int NCLVAR,
           const int* INDCL,
           int NEF,
           const int* NVEF,
           const int* INDEF,
           int ITIE,
           int IPRINT,
           const int* NCLVAL,
           const float* CLVAL,
           int NCOEF,
           float* COEF,
           int LDCOEF,
           float& LOGLIK,
           float* COV,
           int LDCOV,
           float* XBAR,
           float* CASE,
           int LDCASE,
           float* STEP,
           int* ISTRNUM,
           int& NMISSROW,
           float* WKROW,
           float* WKREF,
           float* WKINFO,
           int* IWKORD,
           int* IWKTIE,
           bool caseStatistics = true);

}  // namespace pctdiff
