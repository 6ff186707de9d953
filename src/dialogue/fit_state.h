#pragma once

#include "dialogue/likelihood.h"

namespace pctdiff {

// The arguments of one P3GLM call, gathered so that its two halves (the
// iterations and the final statistics) and their helpers share them. Every
// pointer refers to the caller's storage; nothing is owned.
struct FitState {
  int NROW;
  int NCOL;
  const float* X;  // X(NCOL,NROW), observation i is column i
  int IRT;
  int IFRQ;
  int IFIX;
  int ICEN;
  int ISTRAT;
  int ITIE;
  float RATIO;
  RegressorModel model;  // NCLVAR..CLVAL and NCOEF
  float* COEF;
  int LDCOEF;
  float& LOGLIK;
  float* COV;
  int LDCOV;
  float* XBAR;
  float* CASE;
  int LDCASE;
  float* STEP;
  int* ISTRNUM;
  float* WKROW;
  float* WKREF;
  float* WKINFO;
  int* IWKORD;
  int* IWKTIE;
  // false: CASE is work space only, its case statistics are not formed.
  bool caseStatistics;

  int NCOEF() const { return model.NCOEF; }
  float* coefColumn(int column) const { return COEF + (column - 1) * LDCOEF; }
  ObservationValues read(int row) const {
    return readObservation(X, NCOL, row, IRT, IFRQ, IFIX, ICEN);
  }

  // The arguments of the likelihood evaluations.
  LikelihoodData likelihood() const {
    return LikelihoodData{NROW,  NCOL,  X,      IRT,    IFRQ,   IFIX,   ICEN,   ITIE,
                          RATIO, model, COV,    LDCOV,  XBAR,   CASE,   LDCASE, STEP,
                          WKROW, WKREF, WKINFO, IWKORD, IWKTIE, ISTRNUM};
  }
  // One evaluation of the likelihood at BETA, as P4GLM makes it.
  EvaluationNotes evaluate(const float* BETA, bool NEWTON, float& ALNL, bool DROPPED) const {
    return evaluateLikelihood(likelihood(), BETA, NEWTON, ALNL, DROPPED);
  }
};

}  // namespace pctdiff
