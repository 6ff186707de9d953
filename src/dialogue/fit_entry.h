#pragma once

namespace pctdiff {

// Proportional hazards fit, stratified, with a common risk set for tied
// failure times. The single entry of the fit.
//
// NROW               in   number of observations, at least 1.
// NCOL               in   number of columns of X, at least 2.
// X(LDX,NCOL)        in   observation matrix, column-major, one row per
//                         observation; rearranged during the call and
//                         returned exactly as given (missing values in the
//                         time, censoring and stratum columns come back NaN).
// LDX                in   leading dimension of X, at least NROW when NROW > 1.
// IRT, IFRQ, IFIX,   in   columns of the time, frequency (0: every row once),
// ICEN, ISTRAT            fixed term (0: none), censoring code (0 failure,
//                         1 censored; 0: every row fails) and stratum value
//                         (0: one stratum); checked by the preparation stage.
// MAXIT, EPS         in   iteration limit and convergence tolerance.
// RATIO              in   limit of the group detection: where, within a
//                         stratum, the smallest risk score of the failures
//                         from some failure on exceeds RATIO times the
//                         largest risk score of the rows processed before
//                         that failure, those failures and the rows that
//                         score as high form a new stratum. At least 0, or
//                         -1.0 to disable the detection.
// NCLVAR, INDCL      in   number of classification variables (at least 0)
//                         and their columns, each in 1..NCOL; INDCL is not
//                         read when NCLVAR = 0.
// NEF, NVEF, INDEF   in   effects (at least 1): NVEF(i) variables each (at
//                         least 1), their columns in INDEF (each in
//                         1..NCOL), effect after effect.
// INIT, ITIE, IPRINT in   1 = COEF column 1 holds initial estimates; 1 = rows
//                         taken in the caller's order; 0/1/2 report level.
// MAXCL              in   capacity of CLVAL.
// NCLVAL(NCLVAR)     out  distinct values per classification variable; not
//                         written when NCLVAR = 0.
// CLVAL(MAXCL)       out  the values, ascending within each variable's block.
// NCOEF              out  number of coefficients.
// COEF(LDCOEF,4)     in/out estimates, standard errors, z, p-values;
//                         LDCOEF at least NCOEF.
// LOGLIK             out  log partial likelihood at the estimates.
// COV(LDCOV,NCOEF)   out  covariance matrix of the estimates; LDCOV at least
//                         NCOEF.
// XBAR(NCOEF)        out  regressor means over the used rows.
// CASE(LDCASE,5)     out  case statistics; LDCASE at least NROW when NROW > 1.
// STEP(NCOEF)        out  last coefficient update.
// ISTRNUM(NROW)      out  stratum number per row, -1 for rows left out.
// NMISSROW           out  rows left out for a missing regressor value.
// caseStatistics     in   not one of the 35 arguments; true unless given.
//                         false: the case statistics are not formed unless
//                         IPRINT = 2 prints them, and CASE is then work space
//                         whose contents on return are unspecified. Every
//                         other output, the report and the messages are the
//                         same either way.
//
// PHGLM owns its six work arrays for the duration of the call: WKROW(NCOEF+1),
// WKREF(NCOEF), WKINFO(max(NCOEF*NCOEF,2)), IWKORD(NCOEF+NROW), IWKTIE(NROW)
// and IWKSRT(3*max(NROW,NCOL)).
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
           int& NMISSROW,
           bool caseStatistics = true);

// Test hook for the storage-failure path: while the limit is 0 or more,
// PHGLM fails to obtain any work array of more than `elements` elements, as
// if storage were exhausted. A negative limit (the start value) removes it.
// Process-wide, like the rest of the fit's state.
void setWorkStorageLimit(long long elements);

}  // namespace pctdiff
