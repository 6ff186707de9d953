#pragma once

// The 35 arguments of the fit as one record with the driver's options, over a
// small two-stratum data set, so that a test changes only what it is about.

#include <algorithm>
#include <vector>

#include "dialogue/covariate_fit.h"
#include "dialogue/fit_entry.h"
#include "dialogue/preparation.h"

namespace pctdiff::testing {

struct FitCall {
  int NROW = 6;
  int NCOL = 4;
  // Columns: time, censoring code, stratum, covariate.
  std::vector<float> X = {5.5f, 2.25f, 8.0f, 3.5f, 1.75f, 6.0f,  //
                          0,    1,     0,    0,    1,     0,     //
                          1,    2,     1,    2,    1,     2,     //
                          0.3f, -1.2f, 0.8f, 1.9f, -0.4f, 0.1f};
  int LDX = 6;
  int IRT = FitOptions{}.timeColumn, IFRQ = 0, IFIX = 0, ICEN = FitOptions{}.censorColumn,
      ISTRAT = FitOptions{}.stratumColumn;
  int MAXIT = FitOptions{}.maxIterations;
  float EPS = FitOptions{}.eps, RATIO = FitOptions{}.ratio;
  int NCLVAR = 0;
  std::vector<int> INDCL = {0};
  int NEF = 1;
  std::vector<int> NVEF = {1};
  std::vector<int> INDEF = {4};
  int INIT = 0, ITIE = 0, IPRINT = 0, MAXCL = 10;
  std::vector<int> NCLVAL = {0};
  std::vector<float> CLVAL = std::vector<float>(10, 0.0f);
  int NCOEF = 0;
  std::vector<float> COEF = std::vector<float>(4 * 4, 0.0f);
  int LDCOEF = 4;
  float LOGLIK = 0.0f;
  std::vector<float> COV = std::vector<float>(4 * 4, 0.0f);
  int LDCOV = 4;
  std::vector<float> XBAR = std::vector<float>(4, 0.0f);
  std::vector<float> CASE = std::vector<float>(6 * 5, 0.0f);
  int LDCASE = 6;
  std::vector<float> STEP = std::vector<float>(4, 0.0f);
  std::vector<int> ISTRNUM = std::vector<int>(6, 7);
  int NMISSROW = -3;
  // Whether the fit forms the case statistics when they are not printed.
  bool caseStatistics = true;

  // Work arrays for calling the preparation stage directly.
  std::vector<float> WKROW, WKREF, WKINFO;
  std::vector<int> IWKORD, IWKTIE, IWKSRT;

  // Replaces the data: NROW rows of NCOL columns (LDX = NROW), resizing the
  // per-row outputs.
  void setData(int rows, int columns, const std::vector<float>& values) {
    NROW = rows;
    NCOL = columns;
    LDX = rows;
    X = values;
    LDCASE = std::max(rows, 1);
    CASE.assign(static_cast<std::size_t>(LDCASE) * 5, 0.0f);
    ISTRNUM.assign(std::max(rows, 1), 7);
  }

  void fit() {
    PHGLM(NROW,
          NCOL,
          X.data(),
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
          INDCL.data(),
          NEF,
          NVEF.data(),
          INDEF.data(),
          INIT,
          ITIE,
          IPRINT,
          MAXCL,
          NCLVAL.data(),
          CLVAL.data(),
          NCOEF,
          COEF.data(),
          LDCOEF,
          LOGLIK,
          COV.data(),
          LDCOV,
          XBAR.data(),
          CASE.data(),
          LDCASE,
          STEP.data(),
          ISTRNUM.data(),
          NMISSROW,
          caseStatistics);
  }

  // Calls the preparation stage with work arrays sized as the entry sizes
  // them, for `coefficients` coefficients, holding `leftover` (0 as the
  // entry gives them, or what an earlier use left).
  void prepare(int coefficients = 1, int leftover = 0) {
    NCOEF = coefficients;
    const int rows = std::max(NROW, 1);
    const auto real = static_cast<float>(leftover);
    WKROW.assign(coefficients + 1, real);
    WKREF.assign(std::max(coefficients, 1), real);
    WKINFO.assign(std::max(coefficients * coefficients, 2), real);
    IWKORD.assign(coefficients + rows, leftover);
    IWKTIE.assign(rows, leftover);
    IWKSRT.assign(3 * std::max(rows, NCOL), leftover);
    P2GLM(NROW,
          NCOL,
          X.data(),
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
          INDCL.data(),
          NEF,
          NVEF.data(),
          INDEF.data(),
          INIT,
          ITIE,
          IPRINT,
          MAXCL,
          NCLVAL.data(),
          CLVAL.data(),
          NCOEF,
          COEF.data(),
          LDCOEF,
          LOGLIK,
          COV.data(),
          LDCOV,
          XBAR.data(),
          CASE.data(),
          LDCASE,
          STEP.data(),
          ISTRNUM.data(),
          NMISSROW,
          WKROW.data(),
          WKREF.data(),
          WKINFO.data(),
          IWKORD.data(),
          IWKTIE.data(),
          IWKSRT.data());
  }
};

}  // namespace pctdiff::testing
