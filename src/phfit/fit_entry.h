#pragma once

namespace pctdiff {

// Proportional hazards fit, stratified, with a common risk set for tied
// failure times. The single entry of the fit.
//
// X(LDX,NCOL)        in   observation matrix, column-major, one row per
//                         observation; rearranged during the call and
//                         returned exactly as given (missing values in the
//                         time, censoring and stratum columns come back NaN).
// IRT, IFRQ, IFIX,   in   columns of the time, frequency (0: every row once),
// ICEN, ISTRAT            fixed term (0: none), censoring code (0 failure,
//                         1 censored; 0: every row fails) and stratum value
//                         (0: one stratum).
// MAXIT, EPS, RATIO  in   iteration limit, convergence tolerance, limit of
//                         the group detection (-1.0 disables it).
// NCLVAR, INDCL      in   classification variables and their columns.
// NEF, NVEF, INDEF   in   effects: NVEF(i) variables each, their columns in
//                         INDEF, effect after effect.
// INIT, ITIE, IPRINT in   1 = COEF column 1 holds initial estimates; 1 = rows
//                         taken in the caller's order; 0/1/2 report level.
// MAXCL              in   capacity of CLVAL.
// NCLVAL, CLVAL      out  distinct values of the classification variables.
// NCOEF              out  number of coefficients.
// COEF(LDCOEF,4)     in/out estimates, standard errors, z, p-values.
// LOGLIK             out  log partial likelihood at the estimates.
// COV(LDCOV,NCOEF)   out  covariance matrix of the estimates.
// XBAR(NCOEF)        out  regressor means over the used rows.
// CASE(LDCASE,5)     out  case statistics.
// STEP(NCOEF)        out  last coefficient update.
// ISTRNUM(NROW)      out  stratum number per row, -1 for rows left out.
// NMISSROW           out  rows left out for a missing regressor value.
//
// PHGLM checks NROW, LDX, LDCASE, NCOL, NEF, NCLVAR, INDCL, NVEF and INDEF
// (terminal errors, codes 1 to 9), gathers the classification values over
// all NROW rows (fatal errors 4 and 8 for a CLVAL overflow and a variable
// with fewer than two values), counts the coefficients (fatal errors 5 for
// none and 9 for LDCOV or LDCOEF below NCOEF), obtains its six work arrays
// (terminal error 11 when they cannot be obtained) and hands everything to
// the preparation stage P2GLM. After a failed check nothing is fitted and
// only NCLVAL, CLVAL and NCOEF may have been written. The work arrays are
// released on every return, including a stop of the run by the error stack.
//
// Failures are reported only through the error stack.
void PHGLM(int NROW,
           int NCOL,
           float* X,
           int LDX,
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
           int INIT,
           int ITIE,
           int IPRINT,
           int MAXCL,
           int* NCLVAL,
           float* CLVAL,
           int& NCOEF,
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
           int& NMISSROW);

// Test hook for the storage-failure path: while the limit is 0 or more,
// PHGLM fails to obtain any work array of more than `elements` elements, as
// if storage were exhausted. A negative limit (the start value) removes it.
// Process-wide, like the rest of the fit's state.
void setWorkStorageLimit(long long elements);

}  // namespace pctdiff
