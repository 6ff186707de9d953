#include "dialogue/preparation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "dialogue/argument_checks.h"
#include "dialogue/column_sort.h"
#include "dialogue/error_stack.h"
#include "dialogue/fit_report.h"
#include "dialogue/iterations.h"
#include "dialogue/model_checks.h"
#include "dialogue/regressors.h"
#include "dialogue/transpose.h"
#include "numeric/column_major.h"
#include "numeric/machine.h"

namespace pctdiff {

namespace {

// Where the screening keeps the original bits of the entries it replaced by
// the marker: one integer per row for each of the time, censoring and
// stratum columns, 0 for an entry left alone (0 is the pattern of +0.0, never
// of a missing value). The region is IWKSRT(1..3*NROW), which the detached
// key sort does not use.
class ReplacedEntries {
 public:
  ReplacedEntries(int* storage, int NROW) : saved_(storage), rows_(NROW) {}

  void clear() {
    for (int k = 1; k <= 3 * rows_; ++k) saved_(k) = 0;
  }
  // Keeps the bits of X(row, role's column) and puts the marker there.
  void replace(int role, int row, float& entry) {
    saved_(role * rows_ + row) = std::bit_cast<std::int32_t>(entry);
    entry = kMissingMarker;
  }
  // Writes the kept bits back into column `column` (caller's layout).
  void restore(int role, int column, const ColMajor<float>& x) const {
    for (int row = 1; row <= rows_; ++row) {
      const int bits = saved_(role * rows_ + row);
      if (bits != 0) x(row, column) = std::bit_cast<float>(bits);
    }
  }

  static constexpr int kTime = 0;
  static constexpr int kCensoring = 1;
  static constexpr int kStratum = 2;

 private:
  Vec1<int> saved_;
  int rows_;
};

// Negates the time and (when present) censoring entries of observations
// 1..NROW of the transposed matrix, in place.
void negateKeys(int NROW, int IRT, int ICEN, const ColMajor<float>& xt) {
  for (int i = 1; i <= NROW; ++i) {
    xt(IRT, i) = -xt(IRT, i);
    if (ICEN > 0) xt(ICEN, i) = -xt(ICEN, i);
  }
}

// Where X stands while the stage works on the transposed matrix, so that a
// stop of the run can put it back: transposed, and with the sort keys negated.
struct MatrixLayout {
  bool transposed = false;
  bool keysNegated = false;
};

// The arguments of one P2GLM call, gathered so that its steps share them.
// Every pointer and reference refers to the caller's storage; nothing is
// owned. The steps record their messages at P2GLM's level.
struct Preparation {
  int NROW;
  int NCOL;
  float* X;
  int LDX;
  int IRT;
  int IFRQ;
  int IFIX;
  int ICEN;
  int ISTRAT;
  int MAXIT;
  float EPS;
  float RATIO;
  int NCLVAR;
  const int* INDCL;
  int NEF;
  const int* NVEF;
  const int* INDEF;
  int INIT;
  int ITIE;
  int IPRINT;
  int MAXCL;
  int* NCLVAL;
  float* CLVAL;
  int& NCOEF;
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
  int& NMISSROW;
  float* WKROW;
  float* WKREF;
  float* WKINFO;
  int* IWKORD;
  int* IWKTIE;
  int* IWKSRT;
  bool caseStatistics;

  bool optionsValid() const;
  bool modelValid() const;
  bool estimateOptionsValid() const;
  bool screenRows(ReplacedEntries& replaced) const;
  bool recountCoefficients(int sizedCoefficients) const;
  bool orderRows(MatrixLayout& layout) const;
  void fitAndReport(MatrixLayout& layout) const;
  void restoreMissing(const ReplacedEntries& replaced) const;
  void restoreLayout(const MatrixLayout& layout) const;
};

// Sizes, columns and iteration options (codes 1 to 12). Returns false when a
// message was recorded.
bool Preparation::optionsValid() const {
  int code = 1;
  CHKRNG(NROW, "NROW", 1, -1, code);
  if (NROW >= 1 && LDX < NROW) {
    E1PARI(1, LDX);
    E1PARI(2, NROW);
    E1MES(5, 2, "LDX = %(I1).  LDX must be greater than or equal to NROW = %(I2).");
  }
  if (NROW >= 1 && LDCASE < NROW) {
    E1PARI(1, LDCASE);
    E1PARI(2, NROW);
    E1MES(5, 3, "LDCASE = %(I1).  LDCASE must be greater than or equal to NROW = %(I2).");
  }
  code = 4;
  CHKRNG(NCOL, "NCOL", 2, -1, code);
  if (NCOL >= 2) {
    CHKRNG(IRT, "IRT", 1, NCOL, code);
    CHKRNG(IFRQ, "IFRQ", 0, NCOL, code);
    CHKRNG(IFIX, "IFIX", 0, NCOL, code);
    CHKRNG(ICEN, "ICEN", 0, NCOL, code);
    CHKRNG(ISTRAT, "ISTRAT", 0, NCOL, code);
  }
  code = 10;
  CHKRNG(MAXIT, "MAXIT", 0, -1, code);
  if (EPS < 0.0f) {
    E1PARR(1, EPS);
    E1MES(5, 11, "EPS = %(R1).  EPS must be greater than or equal to zero.");
  }
  if (RATIO < 0.0f && RATIO != -1.0f) {
    E1PARR(1, RATIO);
    E1MES(5, 12, "RATIO = %(R1).  If RATIO is less than zero, it must be equal to -1.0.");
  }
  return N1RTY(0) == 0;
}

// The model checks, as made at the entry (codes 13 to 17); the first bad
// effect ends them. Returns false when a message was recorded.
bool Preparation::modelValid() const {
  int code = 13;
  CHKRNG(NCLVAR, "NCLVAR", 0, -1, code);
  checkClassColumns(NCLVAR, INDCL, NCOL, 14);
  code = 15;
  CHKRNG(NEF, "NEF", 1, -1, code);
  if (N1RTY(0) != 0) return false;
  return checkEffects(NEF, NVEF, INDEF, NCOL, 16, 17);
}

// Initial-estimate, order, report and capacity options (codes 18 to 21).
// Returns false when a message was recorded.
bool Preparation::estimateOptionsValid() const {
  if (MAXIT == 0 && INIT != 1) {
    E1PARI(1, INIT);
    E1MES(5, 18, "INIT = %(I1) must equal 1 when MAXIT is zero.");
  } else if (MAXIT != 0 && INIT != 0 && INIT != 1) {
    E1PARI(1, INIT);
    E1MES(5, 18, "INIT = %(I1) must equal 0 or 1 when MAXIT is greater than zero.");
  }
  int code = 19;
  CHKRNG(ITIE, "ITIE", 0, 1, code);
  CHKRNG(IPRINT, "IPRINT", 0, 2, code);
  CHKRNG(MAXCL, "MAXCL", 0, -1, code);
  return N1RTY(0) == 0;
}

// Flags the rows that are left out, reports negative frequencies (code 22)
// and censoring codes outside 0..3 (code 23), and puts the marker into the
// missing entries of the time, censoring and stratum columns. Returns false
// when an error was reported; the scan stops once the errors' weight
// exceeds 10.
bool Preparation::screenRows(ReplacedEntries& replaced) const {
  const ColMajor<float> x(X, LDX);
  replaced.clear();
  NMISSROW = 0;
  Vec1<int> istrnum(ISTRNUM);
  int errorWeight = 0;
  for (int i = 1; i <= NROW; ++i) {
    istrnum(i) = 0;
    if (IFRQ > 0) {
      const float frequency = x(i, IFRQ);
      if (frequency < 0.0f) {
        E1PARI(1, i);
        E1PARI(2, IFRQ);
        E1PARR(1, frequency);
        E1MES(5, 22, "X(%(i1),%(i2)) = %(r1).  All observation frequencies must be positive.");
        errorWeight += 2;
        if (errorWeight > 10) return false;
      } else if (IFNAN(frequency) || frequency == 0.0f) {
        // A missing frequency, or one of exactly zero, leaves the row out.
        istrnum(i) = -1;
      }
    }
    if (IFIX > 0 && IFNAN(x(i, IFIX))) istrnum(i) = -1;
    if (ICEN > 0) {
      float& censoring = x(i, ICEN);
      if (IFNAN(censoring)) {
        istrnum(i) = -1;
        replaced.replace(ReplacedEntries::kCensoring, i, censoring);
      } else {
        // Nearest integer, halves away from zero.
        const double codeValue = std::round(static_cast<double>(censoring));
        if (codeValue > 3.0 || codeValue < 0.0) {
          E1PARI(1, i);
          E1PARI(2, ICEN);
          E1PARR(1, censoring);
          E1MES(5, 23, "X(%(i1),%(i2)) = %(r1).  All censoring codes must be either 0 or 1.");
          errorWeight += 1;
          if (errorWeight > 10) return false;
        }
        if (codeValue == 2.0 || codeValue == 3.0) istrnum(i) = -1;
      }
    }
    if (IFNAN(x(i, IRT))) {
      replaced.replace(ReplacedEntries::kTime, i, x(i, IRT));
      istrnum(i) = -1;
    }
    if (ISTRAT > 0 && IFNAN(x(i, ISTRAT))) {
      replaced.replace(ReplacedEntries::kStratum, i, x(i, ISTRAT));
    }
  }
  return errorWeight == 0;
}

// Classification values and coefficient count on the screened matrix.
// Returns false when a message was recorded, including the storage message
// when the count needs more than the work arrays sized for
// `sizedCoefficients` hold.
bool Preparation::recountCoefficients(int sizedCoefficients) const {
  if (!gatherClassValues(NROW, NCOL, X, LDX, NCLVAR, INDCL, MAXCL, NCLVAL, CLVAL)) return false;
  GRGLM(
      1, NCOL, X, 1, NCLVAR, INDCL, NCLVAL, CLVAL, NEF, NVEF, INDEF, -2, NCOEF, WKROW, 1, NMISSROW);
  checkCoefficientCount(NCOEF, NCLVAR, NEF, LDCOEF, LDCOV);
  if (N1RTY(0) != 0) return false;
  // A classification variable in the time, censoring or stratum column can
  // gain the marker as a value on the screened matrix; the work arrays were
  // sized for the entry's count and must not be overrun.
  if (NCOEF > sizedCoefficients) {
    reportStorageFailure(NROW, sizedCoefficients, NCOL, NCLVAR);
    return false;
  }
  return true;
}

// The processing order of the transposed matrix into IWKORD(1..NROW). With
// ITIE = 1 the caller's order, checked (code 25; X is then transposed back
// and false returned); otherwise the sort by stratum, descending time and
// descending censoring code.
bool Preparation::orderRows(MatrixLayout& layout) const {
  const ColMajor<float> xt(X, NCOL);
  const Vec1<int> istrnum(ISTRNUM);
  Vec1<int> iwkord(IWKORD);
  if (ITIE == 1) {
    for (int k = 1; k <= NROW; ++k) iwkord(k) = k;
    float stratum = 0.0f;
    float time = 0.0f;
    if (ISTRAT > 0) {
      stratum = xt(ISTRAT, 1);
      time = xt(IRT, 1);
    }
    for (int i = 1; i <= NROW; ++i) {
      if (istrnum(i) < 0) continue;
      const float rowTime = xt(IRT, i);
      if (ISTRAT > 0) {
        if (xt(ISTRAT, i) != stratum) {
          stratum = xt(ISTRAT, i);
          time = rowTime;
          continue;
        }
      } else if (stratum == 0.0f) {
        time = rowTime;
        stratum = 1.0f;
      }
      if (time < rowTime) {
        E1PARI(1, IRT);
        E1MES(5,
              25,
              "ITIE = 1 but the data are not sorted by time within group on column IRT = "
              "%(I1) of X.");
        M1RAN(NCOL, LDX, X, X);
        layout.transposed = false;
        return false;
      }
      time = rowTime;
    }
    return true;
  }
  int keys[3];
  int keyCount = 0;
  if (ISTRAT > 0) keys[keyCount++] = ISTRAT;
  keys[keyCount++] = IRT;
  if (ICEN > 0) keys[keyCount++] = ICEN;
  // Ascending on negated time and censoring code is descending on both.
  negateKeys(NROW, IRT, ICEN, xt);
  layout.keysNegated = true;
  int groupCount = 0;
  S2OLR(NCOL, NROW, X, NCOL, 0, 0, 1, keyCount, keys, IWKORD, groupCount, IWKTIE, CASE, IWKSRT);
  negateKeys(NROW, IRT, ICEN, xt);
  layout.keysNegated = false;
  return true;
}

// The starting coefficients, the iterations on the transposed matrix, X
// transposed back, and the report of a fit that did not fail.
void Preparation::fitAndReport(MatrixLayout& layout) const {
  if (MAXIT > 0 && INIT != 1) {
    ColMajor<float> coef(COEF, LDCOEF);
    for (int k = 1; k <= NCOEF; ++k) coef(k, 1) = 0.0f;
  }
  P3GLM(NROW,
        NCOL,
        X,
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
        ITIE,
        IPRINT,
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
        WKROW,
        WKREF,
        WKINFO,
        IWKORD,
        IWKTIE,
        caseStatistics);
  M1RAN(NCOL, LDX, X, X);
  layout.transposed = false;

  const int outcome = N1RTY(0);
  if ((outcome <= 3 || outcome == 6) && IPRINT != 0) {
    printFitReport(IPRINT,
                   MAXIT,
                   NROW,
                   NCLVAR,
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
                   NMISSROW);
  }
}

// Writes the replaced entries back into the caller's layout of X.
void Preparation::restoreMissing(const ReplacedEntries& replaced) const {
  const ColMajor<float> x(X, LDX);
  if (ICEN > 0) replaced.restore(ReplacedEntries::kCensoring, ICEN, x);
  replaced.restore(ReplacedEntries::kTime, IRT, x);
  if (ISTRAT > 0) replaced.restore(ReplacedEntries::kStratum, ISTRAT, x);
}

// Puts X back into the caller's layout after a stop of the run in the middle
// of the ordering or the iterations.
void Preparation::restoreLayout(const MatrixLayout& layout) const {
  if (layout.keysNegated) negateKeys(NROW, IRT, ICEN, ColMajor<float>(X, NCOL));
  if (layout.transposed) transposeInPlace(NCOL, LDX, X);
}

}  // namespace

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
           bool caseStatistics) {
  E1PSH("P2GLM");
  const int sizedCoefficients = NCOEF;
  const Preparation stage{.NROW = NROW,
                          .NCOL = NCOL,
                          .X = X,
                          .LDX = LDX,
                          .IRT = IRT,
                          .IFRQ = IFRQ,
                          .IFIX = IFIX,
                          .ICEN = ICEN,
                          .ISTRAT = ISTRAT,
                          .MAXIT = MAXIT,
                          .EPS = EPS,
                          .RATIO = RATIO,
                          .NCLVAR = NCLVAR,
                          .INDCL = INDCL,
                          .NEF = NEF,
                          .NVEF = NVEF,
                          .INDEF = INDEF,
                          .INIT = INIT,
                          .ITIE = ITIE,
                          .IPRINT = IPRINT,
                          .MAXCL = MAXCL,
                          .NCLVAL = NCLVAL,
                          .CLVAL = CLVAL,
                          .NCOEF = NCOEF,
                          .COEF = COEF,
                          .LDCOEF = LDCOEF,
                          .LOGLIK = LOGLIK,
                          .COV = COV,
                          .LDCOV = LDCOV,
                          .XBAR = XBAR,
                          .CASE = CASE,
                          .LDCASE = LDCASE,
                          .STEP = STEP,
                          .ISTRNUM = ISTRNUM,
                          .NMISSROW = NMISSROW,
                          .WKROW = WKROW,
                          .WKREF = WKREF,
                          .WKINFO = WKINFO,
                          .IWKORD = IWKORD,
                          .IWKTIE = IWKTIE,
                          .IWKSRT = IWKSRT,
                          .caseStatistics = caseStatistics};

  // Each group of checks ends the stage before the next group is made.
  if (!stage.optionsValid() || !stage.modelValid() || !stage.estimateOptionsValid()) {
    E1POP("P2GLM");
    return;
  }

  // From here on every return passes through finish(), which writes the
  // replaced entries back (caller's layout) before deregistering. If the
  // error stack stops the run on the way (a routine registering in the
  // recount, the ordering or the iterations), the caller's layout and values
  // are put back before the stop goes on.
  ReplacedEntries replaced(IWKSRT, NROW);
  MatrixLayout layout;
  try {
    if (stage.screenRows(replaced) && stage.recountCoefficients(sizedCoefficients)) {
      // The transposed matrix: observation i is column i of X(NCOL,LDX).
      M1RAN(LDX, NCOL, X, X);
      layout.transposed = true;
      if (stage.orderRows(layout)) stage.fitAndReport(layout);
    }
  } catch (const RunStopped&) {
    stage.restoreLayout(layout);
    stage.restoreMissing(replaced);
    throw;
  }
  stage.restoreMissing(replaced);
  E1POP("P2GLM");
}

}  // namespace pctdiff
