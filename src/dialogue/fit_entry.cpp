#include "dialogue/fit_entry.h"

#include <algorithm>
#include <new>
#include <vector>

#include "dialogue/argument_checks.h"
#include "dialogue/error_stack.h"
#include "dialogue/model_checks.h"
#include "dialogue/preparation.h"
#include "dialogue/regressors.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// Largest work array PHGLM may obtain; negative = no limit (see
// setWorkStorageLimit).
long long workStorageLimit = -1;

// Sizes the work array to `elements` (clamped at 0). Throws std::bad_alloc
// when storage cannot be obtained or the test limit forbids it.
template <class T>
void obtainWorkArray(std::vector<T>& array, long long elements) {
  elements = std::max(elements, 0LL);
  if (workStorageLimit >= 0 && elements > workStorageLimit) throw std::bad_alloc();
  if (static_cast<unsigned long long>(elements) > array.max_size()) throw std::bad_alloc();
  array.assign(static_cast<std::size_t>(elements), T{});
}

}  // namespace

void setWorkStorageLimit(long long elements) {
  workStorageLimit = elements;
}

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
           bool caseStatistics) {
  E1PSH("PHGLM");

  // Sizes; any failure here ends the call after all five are made.
  int code = 1;
  CHKRNG(NROW, "NROW", 1, -1, code);
  if (NROW > 1 && LDX < NROW) {
    E1PARI(1, LDX);
    E1PARI(2, NROW);
    E1MES(5, 2, "LDX = %(I1).  LDX must be greater than or equal to NROW = %(I2).");
  }
  if (NROW > 1 && LDCASE < NROW) {
    E1PARI(1, LDCASE);
    E1PARI(2, NROW);
    E1MES(5, 3, "LDCASE = %(I1).  LDCASE must be greater than or equal to NROW = %(I2).");
  }
  code = 4;
  CHKRNG(NCOL, "NCOL", 2, -1, code);
  CHKRNG(NEF, "NEF", 1, -1, code);
  if (N1RTY(0) != 0) {
    E1POP("PHGLM");
    return;
  }

  // Classification variables.
  CHKRNG(NCLVAR, "NCLVAR", 0, -1, code);
  checkClassColumns(NCLVAR, INDCL, NCOL, 7);
  if (N1RTY(0) != 0) {
    E1POP("PHGLM");
    return;
  }

  // Effects, one after the other; the first bad one ends the checks.
  if (!checkEffects(NEF, NVEF, INDEF, NCOL, 8, 9)) {
    E1POP("PHGLM");
    return;
  }

  // Distinct values of each classification variable, over all rows, into
  // the free part of CLVAL.
  if (!gatherClassValues(NROW, NCOL, X, LDX, NCLVAR, INDCL, MAXCL, NCLVAL, CLVAL)) {
    E1POP("PHGLM");
    return;
  }

  // The coefficient count, and the arrays sized by it.
  float unusedRegressor = 0.0f;
  int unusedMissing = 0;
  GRGLM(1,
        NCOL,
        X,
        1,
        NCLVAR,
        INDCL,
        NCLVAL,
        CLVAL,
        NEF,
        NVEF,
        INDEF,
        -2,
        NCOEF,
        &unusedRegressor,
        1,
        unusedMissing);
  if (!checkCoefficientCount(NCOEF, NCLVAR, NEF, LDCOEF, LDCOV)) {
    E1POP("PHGLM");
    return;
  }

  // Work storage, released when this function is left by any path.
  std::vector<float> WKROW;
  std::vector<float> WKREF;
  std::vector<float> WKINFO;
  std::vector<int> IWKORD;
  std::vector<int> IWKTIE;
  std::vector<int> IWKSRT;
  const long long coefficients = NCOEF;
  const long long rows = NROW;
  try {
    obtainWorkArray(WKROW, coefficients + 1);
    obtainWorkArray(WKREF, coefficients);
    obtainWorkArray(WKINFO, std::max(coefficients * coefficients, 2LL));
    obtainWorkArray(IWKORD, coefficients + rows);
    obtainWorkArray(IWKTIE, rows);
    obtainWorkArray(IWKSRT, 3 * std::max(rows, static_cast<long long>(NCOL)));
  } catch (const std::bad_alloc&) {
    reportStorageFailure(NROW, NCOEF, NCOL, NCLVAR);
    E1POP("PHGLM");
    return;
  }

  P2GLM(NROW,
        NCOL,
        X,
        LDX,
        IRT,
        IFRQ,
        IFIX,
        ICEN,
        ISTRAT,
        MAXIT,
        EPS,
        RATIO,
        NCLVAR,
        INDCL,
        NEF,
        NVEF,
        INDEF,
        INIT,
        ITIE,
        IPRINT,
        MAXCL,
        NCLVAL,
        CLVAL,
        NCOEF,
        COEF,
        LDCOEF,
        LOGLIK,
        COV,
        LDCOV,
        XBAR,
        CASE,
        LDCASE,
        STEP,
        ISTRNUM,
        NMISSROW,
        WKROW.data(),
        WKREF.data(),
        WKINFO.data(),
        IWKORD.data(),
        IWKTIE.data(),
        IWKSRT.data(),
        caseStatistics);
  E1POP("PHGLM");
}

}  // namespace pctdiff
