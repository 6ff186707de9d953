#pragma once

namespace pctdiff {

// Preparation stage of the fit: option checks, screening, classification
// values, in-place transposition, ordering of the rows, initial estimates,
// the iterations, the report, and X restored. Takes the 35 arguments of
// PHGLM (see fit_entry.h) followed by its six work arrays:
//
// NROW, NCOL         in   rows used and columns of X; NROW >= 1, NCOL >= 2.
// X(LDX,NCOL)        in   observation matrix; LDX >= NROW. Transposed in
//                         place to X(NCOL,LDX) for the ordering and the
//                         iterations, then returned exactly as given.
// IRT                in   time column, 1..NCOL.
// IFRQ, IFIX, ICEN,  in   frequency, fixed-term, censoring and stratum
// ISTRAT                  columns, 0..NCOL (0 = absent).
// MAXIT, EPS, RATIO  in   iteration options: MAXIT >= 0, EPS >= 0, RATIO
//                         >= 0 or -1 (the group detection of PHGLM).
// NCLVAR..INDEF      in   the model, as in PHGLM.
// INIT, ITIE,        in   options as in PHGLM; INIT must be 1 when
// IPRINT, MAXCL           MAXIT = 0, ITIE is 0 or 1, IPRINT 0..2, MAXCL >= 0.
// NCLVAL(NCLVAR),    out  classification values, gathered again on the
// CLVAL(MAXCL)            screened matrix.
// NCOEF              in/out on entry the count the work arrays were sized
//                         for; on return the number of coefficients.
// COEF(LDCOEF,4), LOGLIK, COV(LDCOV,NCOEF), XBAR(NCOEF), CASE(LDCASE,5),
// STEP(NCOEF)        out  results of the iterations; COEF column 1 is input
//                         when INIT = 1. CASE is also the sort's buffer.
// ISTRNUM(NROW)      out  0 or -1 after screening, stratum numbers after the
//                         iterations.
// NMISSROW           out  rows left out by the iterations.
// WKROW(NCOEF+1), WKREF(NCOEF), WKINFO(max(NCOEF*NCOEF,2)),
// IWKORD(NCOEF+NROW), IWKTIE(NROW)
//                    work for the iterations; IWKORD(1..NROW) receives the
//                         processing order, IWKTIE the sort's group sizes.
// IWKSRT(3*max(NROW,NCOL))
//                    work: the replaced entries of the screening, and the
//                         sort's work space.
// caseStatistics     in   after the 41 arguments, true unless given: false
//                         leaves CASE as work space unless IPRINT = 2 (see
//                         P3GLM).
//
// On entry NCOEF holds the coefficient count the work arrays were sized for
// (PHGLM's count); the stage counts again on the screened matrix and refuses
// to go on, with the storage message (terminal, code 11), when the new count
// needs more work storage than was obtained.
//
// Screening: a row is left out (ISTRNUM(i) = -1) when its frequency is
// missing or 0, its fixed term, censoring code or time is missing, or its
// censoring code rounds to 2 or 3; a missing stratum value keeps the row, and
// those rows form one stratum after all finite stratum values. Negative
// frequencies (code 22) and censoring codes rounding outside 0..3 (code 23)
// are terminal errors; the scan stops once their weight (2 and 1) exceeds
// 10. While the stage runs, missing entries of the time, censoring and
// stratum columns hold kMissingMarker; the original bits of each replaced
// entry are kept in IWKSRT(1..3*NROW) and written back before return.
//
// Ordering: with ITIE = 0 the rows are visited by stratum value ascending,
// time descending and censoring code descending (IWKORD(1..NROW)); with
// ITIE = 1 in the caller's order, which must have the rows of each stratum
// contiguous with non-increasing times (terminal error 25 otherwise).
//
// X(LDX,NCOL) is transposed in place for the iterations and returned exactly
// as given, on every path, including a stop of the run by the error stack
// once the screening has put markers in it, whether X is transposed then or
// not.
void P2GLM(int NROW,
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
           float* WKROW,
           float* WKREF,
           float* WKINFO,
           int* IWKORD,
           int* IWKTIE,
           int* IWKSRT,
           bool caseStatistics = true);

// The missing-value marker that stands in the time, censoring and stratum
// columns while the fit runs.
inline constexpr float kMissingMarker = 1.2344e30f;

}  // namespace pctdiff
