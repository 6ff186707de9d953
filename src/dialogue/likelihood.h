#pragma once

#include <cmath>
#include <cstddef>

namespace pctdiff {

// Values of one observation that the likelihood needs besides its
// regressors. A column index of 0 or less stands for the default shown.
struct ObservationValues {
  float time = 0.0f;        // column IRT, or 0
  float frequency = 1.0f;   // column IFRQ, or 1
  float fixedTerm = 0.0f;   // column IFIX, or 0
  float censorCode = 0.0f;  // column ICEN (0 failure, 1 censored), or 0
  int missingCount = 0;     // NaN values among those read
};

// Reads observation ROW (1-based) of the transposed matrix X(NCOL,NROW).
// Inline: the likelihood reads every row on every pass.
inline ObservationValues readObservation(
    const float* X, int NCOL, int ROW, int IRT, int IFRQ, int IFIX, int ICEN) {
  const float* column = X + static_cast<std::ptrdiff_t>(ROW - 1) * NCOL;
  ObservationValues values;
  auto take = [&](int position, float& target) {
    if (position <= 0) return;
    target = column[position - 1];
    if (std::isnan(target)) ++values.missingCount;
  };
  take(IRT, values.time);
  take(IFRQ, values.frequency);
  take(IFIX, values.fixedTerm);
  take(ICEN, values.censorCode);
  return values;
}

// The censoring code taken to the nearest integer, halves away from zero.
int censorClass(float code);

// True when the censoring code stands for a failure: censorClass(code) is 0,
// that is |code| < 0.5 (a NaN is no failure).
inline bool isFailureCode(float code) {
  return code > -0.5f && code < 0.5f;
}

// The model description that the regressor generator needs, bundled so that
// the fit's helpers can regenerate the regressors of one observation.
struct RegressorModel {
  int NCOL = 0;
  int NCLVAR = 0;
  const int* INDCL = nullptr;
  int NEF = 0;
  const int* NVEF = nullptr;
  const int* INDEF = nullptr;
  const int* NCLVAL = nullptr;
  const float* CLVAL = nullptr;
  int NCOEF = 0;

  // Writes the NCOEF regressors of observation ROW of the transposed matrix
  // X(NCOL,NROW) into REG and returns false when one of them is missing.
  bool generate(const float* X, int ROW, float* REG) const;
  // True when there are no classification variables and every effect is a
  // single variable, so that regressor e is the value in column INDEF(e).
  bool singleVariableEffects() const;
};

// The centred regressors z = x - XBAR of one observation after another of
// the transposed matrix X(NCOL,NROW), for the loops of the fit that need
// them for every row and every pass. Each element is rounded as SAXPY
// rounds x + (-1) * XBAR, that is as the single-precision difference. When
// every effect is one continuous variable they are read straight from X;
// otherwise the generator forms them. The model, X and XBAR must outlive the
// object and not change while it is used.
class CentredRegressors {
 public:
  CentredRegressors(const RegressorModel& model, const float* X, const float* XBAR);

  // The NCOEF regressors of observation ROW, uncentred, where they stand
  // side by side in X (every effect one continuous variable, in consecutive
  // columns); nullptr otherwise.
  const float* adjacent(int ROW) const {
    return firstColumn_ > 0
               ? X_ + static_cast<std::ptrdiff_t>(ROW - 1) * model_.NCOL + (firstColumn_ - 1)
               : nullptr;
  }
  // Writes the NCOEF centred regressors of observation ROW into Z.
  void load(int ROW, float* Z) const {
    const float* values = adjacent(ROW);
    if (values == nullptr) {
      loadByColumns(ROW, Z);
      return;
    }
    for (int e = 0; e < model_.NCOEF; ++e) Z[e] = values[e] - XBAR_[e];
  }
  const float* means() const { return XBAR_; }

 private:
  void loadByColumns(int ROW, float* Z) const;

  const RegressorModel& model_;
  const float* X_;
  const float* XBAR_;
  bool direct_;      // every effect one continuous variable
  int firstColumn_;  // and in consecutive columns from this one (0: not)
};

// Tie groups of the ordered rows. With ITIE = 1 every valid failure row gets
// IWKTIE(i) = 1. Otherwise consecutive valid rows (in the order IWKORD) with
// the same stratum number, exactly the same time and the same censoring code
// form a group; a group of failures stores its number of rows in IWKTIE of
// its last row, every other row gets 0.
void markTieGroups(int NROW,
                   int NCOL,
                   const float* X,
                   int IRT,
                   int ICEN,
                   int ITIE,
                   const int* IWKORD,
                   const int* ISTRNUM,
                   int* IWKTIE);

// One evaluation of the stratified Cox partial likelihood with a common risk
// set for the failures of a tie group.
//
// NROW, NCOL, X(NCOL,NROW)   in   observations, transposed (observation i is
//                                 column i).
// IRT, IFRQ, IFIX, ICEN      in   columns of time, frequency, fixed term and
//                                 censoring code (0 or less: default).
// ISTRAT                     in   not read.
// ITIE                       in   1 = every failure is its own tie group; used
//                                 only to rebuild IWKTIE after new strata.
// RATIO                      in   group-detection limit; -1.0 switches the
//                                 detection off.
// NCLVAR..CLVAL              in   model description for the regressors.
// NCOEF                      in   number of coefficients.
// BETA(NCOEF)                in   point of evaluation.
// NEWTON                     in   true: exact information; false: outer
//                                 product of the score contributions.
// ALNL                       out  log partial likelihood.
// COV(LDCOV,NCOEF)           out  upper-triangular R with R'R = information,
//                                 zero rows and columns for non-estimable
//                                 coefficients, zero below the diagonal.
// XBAR(NCOEF)                in   centring vector.
// CASE(LDCASE,5)             out  for valid rows with positive frequency:
//                                 column 1 risk score, 4 censoring code, 5 risk
//                                 score without the fixed term; columns 2 and
//                                 3 are scratch of the group detection.
// STEP(NCOEF)                out  Newton step, information inverse times score.
// WKROW(NCOEF+1)             work regressors of one row.
// WKREF(NCOEF)               work risk-weighted regressor sum s1.
// WKINFO(NCOEF,NCOEF)        work risk-weighted second moments s2.
// IWKORD(NROW+NCOEF)         in/out processing order, then the variation
//                                 flags; rows may be moved when a stratum
//                                 is formed.
// IWKTIE(NROW)               in/out tie-group sizes; rebuilt when a stratum is
//                                 formed so that no group spans two strata.
// ISTRNUM(NROW)              in/out stratum numbers (-1: row left out); new
//                                 strata are numbered above the largest.
// NEWSTR                     out  true when this call formed a stratum.
// DROPPED                    in   true: coefficients exactly 0 are held fixed.
//
// Preconditions: the rows of a stratum are contiguous in IWKORD with times
// non-increasing and, at equal times, censored rows before failures.
// Fatal messages raised inside the call are neither printed nor stop the
// run; the warnings of the factorisation and the solves are cancelled.
void P4GLM(int NROW,
           int NCOL,
           const float* X,
           int IRT,
           int IFRQ,
           int IFIX,
           int ICEN,
           int ISTRAT,
           int ITIE,
           float RATIO,
           int NCLVAR,
           const int* INDCL,
           int NEF,
           const int* NVEF,
           const int* INDEF,
           const int* NCLVAL,
           const float* CLVAL,
           int NCOEF,
           const float* BETA,
           bool NEWTON,
           float& ALNL,
           float* COV,
           int LDCOV,
           const float* XBAR,
           float* CASE,
           int LDCASE,
           float* STEP,
           float* WKROW,
           float* WKREF,
           float* WKINFO,
           int* IWKORD,
           int* IWKTIE,
           int* ISTRNUM,
           bool& NEWSTR,
           bool DROPPED);

// The arguments of P4GLM that stay the same over the evaluations of one fit,
// by their names in P4GLM (ISTRAT, never read, is left out). Every pointer
// refers to the caller's storage; nothing is owned.
struct LikelihoodData {
  int NROW;
  int NCOL;
  const float* X;
  int IRT;
  int IFRQ;
  int IFIX;
  int ICEN;
  int ITIE;
  float RATIO;
  RegressorModel model;
  float* COV;
  int LDCOV;
  const float* XBAR;
  float* CASE;
  int LDCASE;
  float* STEP;
  float* WKROW;
  float* WKREF;
  float* WKINFO;
  int* IWKORD;
  int* IWKTIE;
  int* ISTRNUM;
};

// What an evaluation has to say besides its outputs.
struct EvaluationNotes {
  bool newStrata = false;          // P4GLM's NEWSTR: the evaluation formed a stratum
  bool warningsCancelled = false;  // a warning of its factorisation or solves was cancelled
};

// The evaluation P4GLM makes, on DATA at BETA, registered on the error stack
// as P4GLM and with P4GLM's effect on it. P4GLM is this call; the fit's
// iterations call it directly, for the notes: an evaluation that cancelled a
// warning also discarded any message then pending.
EvaluationNotes evaluateLikelihood(
    const LikelihoodData& data, const float* BETA, bool NEWTON, float& ALNL, bool DROPPED);

// Zeroes STEP(j), COV(1..j,j) and COV(j,j+1..NCOEF): coefficient j is held
// at a zero step and has no row or column in the factor.
void removeCoefficient(int NCOEF, int j, float* COV, int LDCOV, float* STEP);

}  // namespace pctdiff
