#pragma once

#include "dialogue/fit_state.h"

namespace pctdiff {

// a / b without overflow, underflow or a division by zero: NaN when either
// is NaN or when both are 0; 0 when the quotient would underflow; a signed
// infinity when it would overflow (b = 0 counts as positive).
float safeQuotient(float a, float b);

// Second half of the fit, after the iterations (or at once when MAXIT = 0):
// evaluates the likelihood with the exact information at COEF column 1 (with
// DROPPED holding exact zeros fixed), then fills
//   LOGLIK, STEP           log partial likelihood and Newton step there;
//   CASE(LDCASE,5)         survival probability, influence (failures only),
//                          residual, Breslow cumulative hazard and risk
//                          score of every valid row; NaN for rows left out;
//                          only when fit.caseStatistics is set;
//   COV(LDCOV,NCOEF)       inverse information on the estimable
//                          coefficients, both triangles, 0 elsewhere;
//   COEF(LDCOEF,2..4)      standard error, z statistic, two-sided p-value.
// EVALUATED says that the last evaluation was that one (at COEF column 1,
// exact information, DROPPED false, nothing cancelled on the error stack)
// and that its results are still in place, so that it is not repeated.
// Uses WKROW, WKREF and WKINFO as work space.
void finishFit(const FitState& fit, bool DROPPED, bool EVALUATED);

}  // namespace pctdiff
