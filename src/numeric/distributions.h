#pragma once

#include "numeric/chi_squared.h"

namespace pctdiff {

// The functions are evaluated in double precision and returned rounded to
// single precision. Arguments outside a function's domain give NaN (or the
// infinity that is the limit at an end point, as stated below).
//
// CHIIN alone reports its errors, through the error stack (see
// numeric/error_hooks.h): with the stack's default attributes its fatal and
// terminal errors stop the run, so the call throws RunStopped instead of
// returning, and the NaN or last estimate described below is what it returns
// only when the stop attribute of that type is off. A program whose error
// stack is not installed aborts on CHIIN's first report. The normal
// distribution functions neither report nor throw.

// Chi-squared quantile: x with F(x; DF) = P, for 0 < P < 1 and DF >= 0.5.
// P is taken at the shortest decimal value that reads back as the given
// float (0.95, not 0.94999998...), and the quantile is returned to seven
// significant digits, so that CHIIN(0.95, 1.0) is 3.841459 and
// CHIIN(0.90, 1.0) is 2.705543. CHIIN registers on the error stack. Both
// argument checks are made, each with its own terminal message: P not in
// (0, 1) (NaN included) is code 2, DF < 0.5 (NaN included) is code 3; either
// gives NaN. A quantile that cannot be computed (an infinite DF) is the
// terminal error code 4 and NaN; a root search that runs out of iterations
// is the fatal error code 1 and returns its last estimate.
float CHIIN(float P, float DF);
// Standard normal distribution function (0 and 1 at the infinities).
float ANORDF(float X);
// Its inverse for 0 < P < 1; -infinity at 0, +infinity at 1, NaN elsewhere.
float ANORIN(float P);

}  // namespace pctdiff
