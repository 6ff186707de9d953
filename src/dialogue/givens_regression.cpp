// Multivariate least squares accumulated row by row with square-root-free
// (modified) Givens rotations into a scaled triangular factor.
#include "dialogue/givens_regression.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "dialogue/argument_checks.h"
#include "dialogue/error_stack.h"
#include "dialogue/factorization.h"
#include "dialogue/model_checks.h"
#include "numeric/column_major.h"
#include "numeric/givens.h"
#include "numeric/machine.h"
#include "numeric/vector_kernels.h"

namespace pctdiff {

namespace {

// Number of calls since the last initialisation; only the frequency and
// weight messages would name it. One counter for the process.
int invocationCount = 0;

// What the regression accumulates into, with the shape of the model: the
// caller's factor, right-hand sides, scales, cross-products and column
// ranges (the arguments of R2IVN of the same names). Every pointer and
// reference is the caller's storage; nothing is owned.
struct Accumulator {
  int intercept;    // INTCEP: 1 when column 1 of the model is the intercept
  int independent;  // P = INTCEP + |IIND|
  int dependent;    // ND = |IDEP|
  float* B;
  int LDB;
  float* R;
  int LDR;
  float* D;
  float& DFE;
  float* SCPE;
  int LDSCPE;
  int& NRMISS;
  float* XMIN;
  float* XMAX;
};

// The rows added by one call and the columns the model reads from them.
struct RowSource {
  int NROW;
  int NCOL;
  const float* X;
  int LDX;
  int IIND;
  const int* INDIND;
  int IDEP;
  const int* INDDEP;
  int IFRQ;
  int IWT;
};

// Column of X holding independent variable k (k = 1..|IIND|).
int independentColumn(int IIND, const int* INDIND, int k) {
  return IIND < 0 ? k : INDIND[k - 1];
}

// Column of X holding dependent variable k (k = 1..|IDEP|).
int dependentColumn(int NCOL, int IDEP, const int* INDDEP, int k) {
  return IDEP < 0 ? NCOL + IDEP + k : INDDEP[k - 1];
}

void initialise(const Accumulator& m) {
  invocationCount = 1;
  m.NRMISS = 0;
  m.DFE = 0.0f;
  const int p = m.independent;
  const ColMajor<float> r(m.R, m.LDR);
  const ColMajor<float> b(m.B, m.LDB);
  const ColMajor<float> scpe(m.SCPE, m.LDSCPE);
  for (int j = 1; j <= p; ++j) SSET(p, 0.0f, r.at(1, j), 1);
  for (int k = 1; k <= m.dependent; ++k) SSET(p, 0.0f, b.at(1, k), 1);
  SSET(p, 1.0f, m.D, 1);
  for (int k = 1; k <= m.dependent; ++k) SSET(k, 0.0f, scpe.at(1, k), 1);
  const float nan = AMACH(6);
  SSET(p, nan, m.XMIN, 1);
  SSET(p, nan, m.XMAX, 1);
}

// Rotates the rows of X into the factor. Returns false when a row carries a
// negative frequency or weight (a fatal error has then been recorded).
bool addRows(const Accumulator& m, const RowSource& rows, float* WK) {
  const int p = m.independent;
  const int nd = m.dependent;
  const ColMajor<const float> x(rows.X, rows.LDX);
  const ColMajor<float> f(m.R, m.LDR);
  const ColMajor<float> b(m.B, m.LDB);
  const ColMajor<float> scpe(m.SCPE, m.LDSCPE);
  const Vec1<float> wk(WK);
  const Vec1<float> d(m.D);
  const Vec1<float> xmin(m.XMIN);
  const Vec1<float> xmax(m.XMAX);

  for (int row = 1; row <= rows.NROW; ++row) {
    ++invocationCount;
    const float frequency = rows.IFRQ > 0 ? x(row, rows.IFRQ) : 1.0f;
    const float weight = rows.IWT > 0 ? x(row, rows.IWT) : 1.0f;
    if (frequency < 0.0f) {
      E1PARI(1, row);
      E1PARR(1, frequency);
      E1MES(4, 1, "The frequency for row %(I1) of X is %(R1).  Frequencies must be nonnegative.");
      return false;
    }
    if (weight < 0.0f) {
      E1PARI(1, row);
      E1PARR(1, weight);
      E1MES(4, 2, "The weight for row %(I1) of X was %(R1).  Weights must be nonnegative.");
      return false;
    }

    // The current row: intercept, independent values, dependent values.
    // Each value is read before it is written, so WK may be the row itself
    // when the columns are used in place.
    if (m.intercept == 1) wk(1) = 1.0f;
    for (int k = 1; k <= p - m.intercept; ++k) {
      wk(m.intercept + k) = x(row, independentColumn(rows.IIND, rows.INDIND, k));
    }
    for (int k = 1; k <= nd; ++k)
      wk(p + k) = x(row, dependentColumn(rows.NCOL, rows.IDEP, rows.INDDEP, k));

    if (ISANAN(p, WK, 1) != 0 || ISANAN(nd, wk.at(p + 1), 1) != 0 || IFNAN(frequency) ||
        IFNAN(weight)) {
      ++m.NRMISS;
      continue;
    }
    m.DFE += frequency;

    if (IFNAN(xmin(1))) {
      SCOPY(p, WK, 1, m.XMIN, 1);
      SCOPY(p, WK, 1, m.XMAX, 1);
    }
    for (int j = 1; j <= p; ++j) {
      if (wk(j) < xmin(j)) xmin(j) = wk(j);
      if (wk(j) > xmax(j)) xmax(j) = wk(j);
    }

    float rowScale = weight * frequency;
    if (rowScale == 0.0f) continue;

    // Rotate the row into F one pivot at a time; the dependent part of WK
    // ends as the row's residual and rowScale as its final scale.
    float param[5];
    for (int j = 1; j <= p; ++j) {
      SROTMG(d(j), rowScale, f(j, j), wk(j), param);
      SROTM(nd, b.at(j, 1), m.LDB, wk.at(p + 1), 1, param);
      if (j < p) SROTM(p - j, f.at(j, j + 1), m.LDR, wk.at(j + 1), 1, param);
    }
    for (int k = 1; k <= nd; ++k) {
      SAXPY(k, rowScale * wk(p + k), wk.at(p + 1), 1, scpe.at(1, k), 1);
    }
  }
  return true;
}

void finish(const Accumulator& m, float TOL, int& IRANK) {
  const int p = m.independent;
  const int nd = m.dependent;
  const ColMajor<float> f(m.R, m.LDR);
  const ColMajor<float> b(m.B, m.LDB);
  const ColMajor<float> scpe(m.SCPE, m.LDSCPE);
  const Vec1<float> d(m.D);
  const Vec1<const float> xmin(m.XMIN);
  const Vec1<const float> xmax(m.XMAX);

  int nonzeroConstantColumns = 0;
  float param[5];
  for (int j = 1; j <= p; ++j) {
    bool collinear = false;
    if (xmin(j) == xmax(j)) {
      if (xmin(j) == 0.0f) {
        collinear = true;
      } else {
        // Only the first nonzero constant column (usually the intercept)
        // stays in the model.
        collinear = nonzeroConstantColumns > 0;
        ++nonzeroConstantColumns;
      }
    } else if (j > m.intercept + 1) {
      const int first = m.intercept + 1;
      const float total =
          SXYZ(j - m.intercept, d.at(first), 1, f.at(first, j), 1, f.at(first, j), 1);
      collinear = d(j) * f(j, j) * f(j, j) <= TOL * TOL * total;
    }
    if (!collinear) continue;

    // Rotate row j of F into the later rows, so that the factor stays
    // triangular without column j, and move its right-hand sides into the
    // residual cross-products.
    for (int i = j + 1; i <= p; ++i) {
      SROTMG(d(i), d(j), f(i, i), f(j, i), param);
      SROTM(nd, b.at(i, 1), m.LDB, b.at(j, 1), m.LDB, param);
      if (i < p) SROTM(p - i, f.at(i, i + 1), m.LDR, f.at(j, i + 1), m.LDR, param);
    }
    for (int k = 1; k <= nd; ++k) {
      SAXPY(k, d(j) * b(j, k), b.at(j, 1), m.LDB, scpe.at(1, k), 1);
    }
    SSET(nd, 0.0f, b.at(j, 1), m.LDB);
    SSET(p - j + 1, 0.0f, f.at(j, j), m.LDR);
  }

  GIRTS(p, m.R, m.LDR, nd, m.B, m.LDB, 1, IRANK, m.B, m.LDB, m.R, m.LDR);

  m.DFE -= static_cast<float>(IRANK);
  if (m.DFE <= 0.0f) {
    E1PARR(1, m.DFE);
    E1MES(6,
          4,
          "DFE = %(R1).  Statistical inference is not possible.  More observations are needed.");
  }

  // The true factor is diag(sqrt(D)) * F; fold the scales into F with the
  // sign that makes the diagonal nonnegative.
  for (int j = 1; j <= p; ++j) {
    d(j) = std::copysign(std::sqrt(d(j)), f(j, j));
    SSCAL(p - j + 1, d(j), f.at(j, j), m.LDR);
  }
  SSET(p, 1.0f, m.D, 1);
  if (nd >= 1) CSFRG(nd, m.SCPE, m.LDSCPE);
}

}  // namespace

void R2IVN(int IDO,
           int NROW,
           int NCOL,
           const float* X,
           int LDX,
           int INTCEP,
           int IIND,
           const int* INDIND,
           int IDEP,
           const int* INDDEP,
           int IFRQ,
           int IWT,
           int ISUB,
           float TOL,
           float* B,
           int LDB,
           float* R,
           int LDR,
           float* D,
           int& IRANK,
           float& DFE,
           float* SCPE,
           int LDSCPE,
           int& NRMISS,
           float* XMIN,
           float* XMAX,
           float* WK) {
  E1PSH("R2IVN");
  const int p = INTCEP + std::abs(IIND);
  const int nd = std::abs(IDEP);
  int code = 1;
  CHKRNG(NCOL, "NCOL", 1, -1, code);
  CHKDIM(0, std::abs(NROW), "IABS(NROW)", LDX, "LDX", code);
  CHKRNG(INTCEP, "INTCEP", 0, 1, code);
  CHKRNG(IFRQ, "IFRQ", 0, NCOL, code);
  if (INTCEP == 0 && ISUB != 0) {
    E1PARI(1, ISUB);
    E1MES(5, code, "INTCEP = 0 and ISUB = %(I1).  When INTCEP = 0, ISUB must equal 0.");
  }
  ++code;
  if (TOL < 0.0f || TOL > 1.0f) {
    E1PARR(1, TOL);
    E1MES(5, code, "TOL = %(R1).  TOL must be between 0.0 and 1.0, inclusive.");
  }
  ++code;
  CHKDIM(1, p, "INTCEP+IABS(IIND)", LDR, "LDR", code);
  CHKDIM(0, nd, "IABS(IDEP)", LDSCPE, "LDSCPE", code);
  if (IIND > 0) {
    checkColumnList("INDIND", IIND, INDIND, NCOL, code);
  } else {
    CHKORD(-IIND, "IABS(IIND)", NCOL, "NCOL", code);
  }
  if (IDEP > 0) {
    checkColumnList("INDDEP", IDEP, INDDEP, NCOL, code);
  } else {
    CHKORD(-IDEP, "IABS(IDEP)", NCOL, "NCOL", code);
  }
  CHKRNG(IWT, "IWT", 0, NCOL, code);
  CHKDIM(1, p, "*INTCEP+IABS(IIND)", LDB, "LDB", code);
  CHKRNG(IDO, "IDO", 0, 3, code);
  CHKRNG(NROW, "NROW", 0, -1, code);
  if (INTCEP == 1 && ISUB != 0) {
    E1PARI(1, ISUB);
    E1MES(5, code, "ISUB = %(I1).  Only ISUB = 0 is supported.");
  }
  ++code;
  if (N1RTY(0) != 0) {
    E1POP("R2IVN");
    return;
  }

  const Accumulator accumulator{
      INTCEP, p, nd, B, LDB, R, LDR, D, DFE, SCPE, LDSCPE, NRMISS, XMIN, XMAX};
  if (IDO == 0 || IDO == 1) initialise(accumulator);
  const RowSource rows{NROW, NCOL, X, LDX, IIND, INDIND, IDEP, INDDEP, IFRQ, IWT};
  const bool rowsAdded = addRows(accumulator, rows, WK);
  if (rowsAdded && (IDO == 0 || IDO == 3)) finish(accumulator, TOL, IRANK);
  E1POP("R2IVN");
}

}  // namespace pctdiff
