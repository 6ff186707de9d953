// Rank-revealing Cholesky factorisation, triangular solves with zero pivots,
// the inverse of the factor and the covariance formed from it.
#include "dialogue/factorization.h"

#include <cmath>

#include "dialogue/argument_checks.h"
#include "dialogue/error_stack.h"
#include "numeric/column_major.h"
#include "numeric/level2.h"
#include "numeric/machine.h"
#include "numeric/vector_kernels.h"

namespace pctdiff {

namespace {

// Structure check shared by GIRTS and RCOVB: a zero pivot R(i,i) requires a
// zero row part R(i,i+1..N). Records a terminal error with code ICODE at the
// first violation and returns false; returns true for a sound factor.
bool zeroPivotRowsAreZero(int N, const float* R, int LDR, int ICODE) {
  const ColMajor<const float> r(R, LDR);
  for (int i = 1; i <= N; ++i) {
    if (r(i, i) != 0.0f) continue;
    for (int j = i + 1; j <= N; ++j) {
      if (r(i, j) != 0.0f) {
        E1PARI(1, i);
        E1PARI(2, j);
        E1PARR(1, r(i, i));
        E1PARR(2, r(i, j));
        E1MES(5,
              ICODE,
              "R(%(I1),%(I1)) = %(R1).  Remaining elements for the row must also be zero, but "
              "R(%(I1),%(I2)) = %(R2) is not.");
        return false;
      }
    }
  }
  return true;
}

// The order and leading-dimension checks of CSFRG and C1TRG, which use their
// own fixed codes 1 and 2. Returns true when both pass.
bool triangleArgumentsValid(int N, int LDA) {
  if (N < 1) {
    E1PARI(1, N);
    E1MES(5, 1, "N = %(I1).  The order of A, N, must be greater than 0.");
  }
  if (LDA < N) {
    E1PARI(1, N);
    E1PARI(2, LDA);
    E1MES(5,
          2,
          "N = %(I1) and LDA = %(I2).  The order of A, N, must be less than or equal to the "
          "leading dimension of A, LDA.");
  }
  return N1RTY(0) == 0;
}

}  // namespace

void CHFAC(int N, const float* A, int LDA, float TOL, int& IRANK, float* R, int LDR) {
  E1PSH("CHFAC");
  int code = 1;
  CHKDIM(1, N, "N", LDA, "LDA", code);
  CHKDIM(1, N, "*N", LDR, "LDR", code);
  if (TOL < 0.0f || TOL > 1.0f) {
    E1PARR(1, TOL);
    E1MES(5, code, "TOL = %(R1).  TOL must be between 0.0 and 1.0, inclusive.");
  }
  ++code;
  if (N1RTY(0) != 0) {
    E1POP("CHFAC");
    return;
  }

  const ColMajor<const float> a(A, LDA);
  const ColMajor<float> r(R, LDR);
  for (int j = 1; j <= N; ++j) SCOPY(j, a.at(1, j), 1, r.at(1, j), 1);

  IRANK = 0;
  int firstFailingOrder = 0;
  for (int j = 1; j <= N; ++j) {
    // R(j,j) still holds the diagonal element copied from A.
    const float diagonal = r(j, j);
    const float columnTolerance = TOL * std::sqrt(std::fabs(diagonal));
    float explainedSquares = 0.0f;
    for (int i = 1; i < j; ++i) {
      const float remainder = r(i, j) - SDOT(i - 1, r.at(1, i), 1, r.at(1, j), 1);
      if (r(i, i) != 0.0f) {
        r(i, j) = remainder / r(i, i);
        explainedSquares += r(i, j) * r(i, j);
      } else {
        // A dependent column i: a remainder that its own column cannot
        // explain means A is not nonnegative definite.
        if (firstFailingOrder == 0 &&
            std::fabs(remainder) > columnTolerance * SNRM2(i - 1, r.at(1, i), 1)) {
          firstFailingOrder = j;
        }
        r(i, j) = 0.0f;
      }
    }
    float pivotSquare = diagonal - explainedSquares;
    if (std::fabs(pivotSquare) <= TOL * std::fabs(diagonal)) {
      pivotSquare = 0.0f;
    } else if (pivotSquare < 0.0f) {
      pivotSquare = 0.0f;
      if (firstFailingOrder == 0) firstFailingOrder = j;
    } else {
      ++IRANK;
    }
    r(j, j) = std::sqrt(pivotSquare);
  }

  if (firstFailingOrder > 0) {
    E1PARI(1, firstFailingOrder);
    E1PARR(1, TOL);
    E1MES(3,
          1,
          "The leading %(I1) by %(I1) submatrix of the input matrix is not nonnegative definite "
          "within the tolerance defined by TOL = %(R1).");
  }
  C1TRG(N, R, LDR);
  E1POP("CHFAC");
}

void GIRTS(int N,
           const float* R,
           int LDR,
           int NB,
           const float* B,
           int LDB,
           int IPATH,
           int& IRANK,
           float* X,
           int LDX,
           float* RINV,
           int LDRINV) {
  E1PSH("GIRTS");
  int code = 1;
  CHKDIM(1, N, "N", LDR, "LDR", code);
  CHKRNG(NB, "NB", 0, -1, code);
  CHKRNG(IPATH, "IPATH", 1, 4, code);
  if (NB >= 1) {
    CHKDIM(1, N, "*N", LDB, "LDB", code);
    CHKDIM(1, N, "*N", LDX, "LDX", code);
  } else {
    code += 6;
  }
  if (IPATH == 3 || IPATH == 4) CHKDIM(1, N, "*N", LDRINV, "LDRINV", code);
  if (N1RTY(0) != 0 || !zeroPivotRowsAreZero(N, R, LDR, code)) {
    E1POP("GIRTS");
    return;
  }

  const ColMajor<const float> r(R, LDR);
  IRANK = 0;
  for (int i = 1; i <= N; ++i) {
    if (r(i, i) != 0.0f) ++IRANK;
  }

  const ColMajor<const float> b(B, LDB);
  const ColMajor<float> x(X, LDX);
  for (int c = 1; c <= NB; ++c) SCOPY(N, b.at(1, c), 1, x.at(1, c), 1);

  const bool transposed = (IPATH == 2 || IPATH == 4);
  for (int c = 1; c <= NB; ++c) {
    if (IRANK == N) {
      STRSV('U', transposed ? 'T' : 'N', 'N', N, R, LDR, x.at(1, c), 1);
    } else if (!transposed) {
      // Back substitution; a zero pivot gives a zero component, and a
      // nonzero right-hand side there means the system is inconsistent.
      for (int v = N; v >= 1; --v) {
        if (r(v, v) == 0.0f) {
          if (x(v, c) != 0.0f) {
            E1PARI(1, v);
            E1PARI(2, c);
            E1PARR(1, x(v, c));
            E1MES(3,
                  1,
                  "The linear system of equations is inconsistent within the computed "
                  "tolerance.  Elements of row %(I1) are zero, but B(%(I1),%(I2)) = %(R1).  "
                  "X(%(I1),%(I2)) is set to zero.");
          }
          x(v, c) = 0.0f;
        } else {
          x(v, c) /= r(v, v);
          SAXPY(v - 1, -x(v, c), r.at(1, v), 1, x.at(1, c), 1);
        }
      }
    } else {
      // Forward substitution with R'; at a zero pivot the remainder must be
      // rounding noise relative to the terms that formed it.
      const float spacing = AMACH(4);
      for (int u = 1; u <= N; ++u) {
        const float remainder = x(u, c) - SDOT(u - 1, r.at(1, u), 1, x.at(1, c), 1);
        if (r(u, u) != 0.0f) {
          x(u, c) = remainder / r(u, u);
        } else {
          const float scale = SDOTAB(u - 1, r.at(1, u), 1, x.at(1, c), 1) + std::fabs(x(u, c));
          if (std::fabs(remainder) > 200.0f * spacing * scale) {
            E1PARI(1, u);
            E1PARI(2, c);
            E1MES(3,
                  1,
                  "The linear system of equations is inconsistent within the computed "
                  "tolerance.  X(%(I1),%(I2)) is set to zero.");
          }
          x(u, c) = 0.0f;
        }
      }
    }
  }

  if (IPATH == 3 || IPATH == 4) {
    // Column-by-column inversion in place: after step i the leading i by i
    // block holds its own inverse and the rows 1..i of the trailing columns
    // are updated for the next steps.
    const ColMajor<float> rinv(RINV, LDRINV);
    for (int j = 1; j <= N; ++j) SCOPY(j, r.at(1, j), 1, rinv.at(1, j), 1);
    for (int i = 1; i <= N; ++i) {
      if (rinv(i, i) == 0.0f) {
        SSET(i, 0.0f, rinv.at(1, i), 1);
        SSET(N - i, 0.0f, rinv.at(i, i + 1), LDRINV);
        continue;
      }
      rinv(i, i) = 1.0f / rinv(i, i);
      SSCAL(i - 1, -rinv(i, i), rinv.at(1, i), 1);
      if (i < N) {
        SGER(i - 1,
             N - i,
             1.0f,
             rinv.at(1, i),
             1,
             rinv.at(i, i + 1),
             LDRINV,
             rinv.at(1, i + 1),
             LDRINV);
        SSCAL(N - i, rinv(i, i), rinv.at(i, i + 1), LDRINV);
      }
    }
    C1TRG(N, RINV, LDRINV);
  }
  E1POP("GIRTS");
}

void RCOVB(int NCOEF, const float* R, int LDR, float S2, float* COVB, int LDCOVB) {
  E1PSH("RCOVB");
  int code = 1;
  CHKDIM(1, NCOEF, "NCOEF", LDR, "LDR", code);
  CHKDIM(1, NCOEF, "*NCOEF", LDCOVB, "LDCOVB", code);
  CHKNNR(S2, "S2", code);
  if (N1RTY(0) != 0 || !zeroPivotRowsAreZero(NCOEF, R, LDR, code)) {
    E1POP("RCOVB");
    return;
  }

  int rank = 0;
  // B is not used (NB = 0) and is passed as R; the inverse is built in COVB.
  // NOLINTNEXTLINE(readability-suspicious-call-argument)
  GIRTS(NCOEF, R, LDR, 0, R, LDR, 3, rank, COVB, LDCOVB, COVB, LDCOVB);
  if (N1RTY(1) >= 4) {
    E1POP("RCOVB");
    return;
  }

  // Upper triangle of RINV * RINV' in place. Column l's unscaled entries
  // feed the earlier columns before column l is scaled by its own pivot.
  // Any nonzero pivot contributes; a negative one (a factor whose row signs
  // were flipped) gives the same product as its positive counterpart.
  const ColMajor<float> covb(COVB, LDCOVB);
  for (int l = 1; l <= NCOEF; ++l) {
    if (covb(l, l) != 0.0f) {
      for (int m = 1; m < l; ++m) SAXPY(m, covb(m, l), covb.at(1, l), 1, covb.at(1, m), 1);
      SSCAL(l, covb(l, l), covb.at(1, l), 1);
    } else {
      SSET(l, 0.0f, covb.at(1, l), 1);
    }
  }
  for (int l = 1; l <= NCOEF; ++l) SSCAL(l, S2, covb.at(1, l), 1);
  CSFRG(NCOEF, COVB, LDCOVB);
  E1POP("RCOVB");
}

void CSFRG(int N, float* A, int LDA) {
  E1PSH("CSFRG");
  if (triangleArgumentsValid(N, LDA)) {
    const ColMajor<float> a(A, LDA);
    for (int j = 1; j < N; ++j) SCOPY(N - j, a.at(j, j + 1), LDA, a.at(j + 1, j), 1);
  }
  E1POP("CSFRG");
}

void C1TRG(int N, float* A, int LDA) {
  E1PSH("C1TRG");
  if (triangleArgumentsValid(N, LDA)) {
    const ColMajor<float> a(A, LDA);
    for (int j = 1; j < N; ++j) SSET(N - j, 0.0f, a.at(j + 1, j), 1);
  }
  E1POP("C1TRG");
}

}  // namespace pctdiff
