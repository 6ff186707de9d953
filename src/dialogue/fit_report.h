#pragma once

namespace pctdiff {

// Prints the fit's report through the matrix printers: with IPRINT 1 the
// log-likelihood and the coefficient statistics; with IPRINT 2 also the
// covariance, the case analysis (MAXIT > 0), the last update, the means, the
// class values, the stratum numbers and the missing-row count.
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
                    int NMISSROW);

}  // namespace pctdiff
