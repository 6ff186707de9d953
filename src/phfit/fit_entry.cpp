#include "phfit/fit_entry.h"

#include <algorithm>
#include <new>
#include <vector>

#include "diagnostics/argument_checks.h"
#include "diagnostics/error_stack.h"
#include "numeric/column_major.h"
#include "phfit/preparation.h"
#include "phfit/regressors.h"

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

// Arguments (see fit_entry.h for their meaning):
//   NROW              in   number of observations, >= 1.
//   NCOL              in   number of columns of X, >= 2.
//   X(LDX,NCOL)       in   observation matrix; rearranged during the call by
//                          P2GLM and restored before it returns.
//   LDX               in   leading dimension of X, >= NROW when NROW > 1.
//   IRT..ISTRAT       in   columns of time, frequency, fixed term, censoring
//                          code and stratum (checked by P2GLM).
//   MAXIT, EPS, RATIO in   iteration limit, tolerance, likelihood limit.
//   NCLVAR            in   number of classification variables, >= 0.
//   INDCL(NCLVAR)     in   their columns, each in 1..NCOL; not read when
//                          NCLVAR = 0.
//   NEF               in   number of effects, >= 1.
//   NVEF(NEF)         in   variables per effect, each >= 1.
//   INDEF(sum NVEF)   in   columns of the effects' variables, each in 1..NCOL.
//   INIT, ITIE, IPRINT in  initial-estimate, order and report options.
//   MAXCL             in   capacity of CLVAL.
//   NCLVAL(NCLVAR)    out  distinct values per classification variable; not
//                          written when NCLVAR = 0.
//   CLVAL(MAXCL)      out  the values, ascending within each block.
//   NCOEF             out  number of coefficients.
//   COEF(LDCOEF,4)    in/out estimates and their statistics; LDCOEF >= NCOEF.
//   LOGLIK            out  log partial likelihood.
//   COV(LDCOV,NCOEF)  out  covariance of the estimates; LDCOV >= NCOEF.
//   XBAR(NCOEF)       out  regressor means.
//   CASE(LDCASE,5)    out  case statistics; LDCASE >= NROW when NROW > 1.
//   STEP(NCOEF)       out  last coefficient update.
//   ISTRNUM(NROW)     out  stratum number per row, -1 when left out.
//   NMISSROW          out  rows left out for a missing regressor.
// Work (owned here for the duration of the call): WKROW(NCOEF+1),
// WKREF(NCOEF), WKINFO(max(NCOEF*NCOEF,2)), IWKORD(NCOEF+NROW),
// IWKTIE(NROW), IWKSRT(3*max(NROW,NCOL)).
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
           int& NMISSROW) {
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
  const Vec1<const int> indcl(INDCL);
  for (int i = 1; i <= NCLVAR; ++i) {
    if (indcl(i) < 1 || indcl(i) > NCOL) {
      E1PARI(1, i);
      E1PARI(2, indcl(i));
      E1PARI(3, NCOL);
      E1MES(5, 7, "INDCL(%(i1)) = %(i2) must be greater than zero and less than NCOL = %(i3).");
    }
  }
  if (N1RTY(0) != 0) {
    E1POP("PHGLM");
    return;
  }

  // Effects, one after the other; the first bad one ends the checks.
  const Vec1<const int> nvef(NVEF);
  const Vec1<const int> indef(INDEF);
  int variable = 0;
  for (int i = 1; i <= NEF; ++i) {
    if (nvef(i) < 1) {
      E1PARI(1, i);
      E1PARI(2, nvef(i));
      E1MES(5, 8, "NVEF(%(I1)) = %(I2).  An effect must have at least one variable.");
      E1POP("PHGLM");
      return;
    }
    for (int j = 1; j <= nvef(i); ++j) {
      const int column = indef(variable + j);
      if (column < 1 || column > NCOL) {
        E1PARI(1, i);
        E1PARI(2, j);
        E1PARI(3, column);
        E1PARI(4, NCOL);
        E1MES(5,
              9,
              "Variable %(I2) in effect %(I1) is given as %(I3) in INDEF.  An index greater "
              "than NCOL = %(I4) or less than 1 is not allowed.");
        E1POP("PHGLM");
        return;
      }
    }
    variable += nvef(i);
  }

  // Distinct values of each classification variable, over
  // all rows, into the free part of CLVAL.
  int gathered = 0;
  for (int i = 1; i <= NCLVAR; ++i) {
    int missingCount = 0;
    Vec1<int> nclval(NCLVAL);
    GCLAS(0,
          NROW,
          NCOL,
          X,
          LDX,
          1,
          indcl.at(i),
          MAXCL - gathered,
          nclval.at(i),
          Vec1<float>(CLVAL).at(gathered + 1),
          &missingCount);
    if (N1RTY(1) == 4 && N1RCD(1) == 1) {
      E1PARI(1, MAXCL);
      E1MES(4,
            4,
            "The number of distinct values of the classification variables exceeds MAXCL = "
            "%(I1).");
      E1POP("PHGLM");
      return;
    }
    gathered += nclval(i);
    if (nclval(i) < 2) {
      E1PARI(1, i);
      E1PARI(2, nclval(i));
      E1MES(4,
            8,
            "NCLVAL(%(I1)) = %(I2). The number of distinct values for each classification "
            "variable must be greater than one.");
      E1POP("PHGLM");
      return;
    }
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
  bool countFailed = false;
  if (NCOEF < 1) {
    countFailed = true;
    E1PARI(1, NCLVAR);
    E1PARI(2, NEF);
    E1MES(4,
          5,
          "The model specified by NCLVAR = %(I1), NEF = %(I2), and the elements in INDCL, NVEF, "
          "and INDEF yields no covariates.");
  } else {
    if (LDCOV < NCOEF) {
      countFailed = true;
      E1PARI(1, LDCOV);
      E1PARI(2, NCOEF);
      E1MES(4, 9, "LDCOV = %(I1).  LDCOV must be greater than or equal to NCOEF = %(I2).");
    }
    if (LDCOEF < NCOEF) {
      countFailed = true;
      E1PARI(1, LDCOEF);
      E1PARI(2, NCOEF);
      E1MES(4, 9, "LDCOEF = %(I1).  LDCOEF must be greater than or equal to NCOEF = %(I2).");
    }
  }
  if (countFailed) {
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
    E1MES(5, 11, " ");
    E1PARI(1, NROW);
    E1PARI(2, NCOEF);
    E1PARI(3, NCOL);
    E1PARI(4, NCLVAR);
    E1MES(5,
          11,
          "The required storage cannot be allocated.  The above workspace allocation is based "
          "upon NROW = %(i1), NCOEF = %(i2), and NCOL = %(i3), NCLVAR=%(i4), and the elements "
          "in arrays NVEF, INDEF, and X.");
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
        IWKSRT.data());
  E1POP("PHGLM");
}

}  // namespace pctdiff
