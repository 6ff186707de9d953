// Placeholder definitions; replaced by the real implementation.
#include "phfit/fit_report.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

// Accepts the results of a fit and returns without printing. IPRINT is not examined, so every
// report level behaves alike. Arrays arrive as pointers to const and scalars by value, so the
// caller's results stay as they were.
void printFitReport(int IPRINT,
                    int MAXIT,
                    int NROW,
                    int NCLVAR,
                    const int* NCLVAL,
                    const float* CLVAL,
                    int NCOEF,
                    const float* COEF,
                    int LDCOEF,
                    float LOGLIK,
                    const float* COV,
                    int LDCOV,
                    const float* XBAR,
                    const float* CASE,
                    int LDCASE,
                    const float* STEP,
                    const int* ISTRNUM,
                    int NMISSROW) {}

}  // namespace pctdiff
