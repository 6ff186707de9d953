/*
 * Turns each broken rule of a model description into parameters set with E1PARI and an E1MES call
 * that quotes them. The two column-list checks run through the whole list and return nothing, so a
 * caller learns of a failure from the error state, as modelValid does with N1RTY(0). The effect
 * walk and the gathering of values return false at their first failure, because later positions in
 * INDEF and CLVAL depend on the earlier counts.
 */
#include "dialogue/model_checks.h"

#include "dialogue/error_stack.h"
#include "dialogue/regressors.h"
#include "numeric/column_major.h"

namespace pctdiff {

void checkClassColumns(int NCLVAR, const int* INDCL, int NCOL, int CODE) {
  const Vec1<const int> indcl(INDCL);
  // A zero or negative NCLVAR skips the loop, so this can be called even after the range check of
  // NCLVAR has failed.
  for (int i = 1; i <= NCLVAR; ++i) {
    if (indcl(i) < 1 || indcl(i) > NCOL) {
      E1PARI(1, i);
      E1PARI(2, indcl(i));
      E1PARI(3, NCOL);
      E1MES(5, CODE, "INDCL(%(i1)) = %(i2) must be greater than zero and less than NCOL = %(i3).");
    }
  }
}

void checkColumnList(const std::string& name, int N, const int* list, int NCOL, int& code) {
  const std::string text =
      name + "(%(I1)) = %(I2) and NCOL = %(I3).  " + name +
      "(%(I1)) must be greater than or equal 1 and less than or equal to NCOL.";
  const Vec1<const int> entries(list);
  for (int k = 1; k <= N; ++k) {
    if (entries(k) < 1 || entries(k) > NCOL) {
      E1PARI(1, k);
      E1PARI(2, entries(k));
      E1PARI(3, NCOL);
      E1MES(5, code, text);
    }
  }
  // The advance happens even when nothing was wrong, so the codes of the caller's later checks do
  // not depend on the list. Bad entries of one list share one code.
  ++code;
}

bool checkEffects(
    int NEF, const int* NVEF, const int* INDEF, int NCOL, int NVEFCODE, int INDEFCODE) {
  const Vec1<const int> nvef(NVEF);
  const Vec1<const int> indef(INDEF);
  int variable = 0;  // INDEF entries of the effects before this one
  for (int i = 1; i <= NEF; ++i) {
    if (nvef(i) < 1) {
      E1PARI(1, i);
      E1PARI(2, nvef(i));
      E1MES(5, NVEFCODE, "NVEF(%(I1)) = %(I2).  An effect must have at least one variable.");
      return false;
    }
    for (int j = 1; j <= nvef(i); ++j) {
      // With NVEF = (2, 1) the single variable of effect 2 is read from INDEF(2 + 1). Counts below
      // 1 are refused first, since they would upset this offset for the effects that follow.
      const int column = indef(variable + j);
      if (column < 1 || column > NCOL) {
        E1PARI(1, i);
        E1PARI(2, j);
        E1PARI(3, column);
        E1PARI(4, NCOL);
        E1MES(5,
              INDEFCODE,
              "Variable %(I2) in effect %(I1) is given as %(I3) in INDEF.  An index greater "
              "than NCOL = %(I4) or less than 1 is not allowed.");
        return false;
      }
    }
    variable += nvef(i);
  }
  return true;
}

bool gatherClassValues(int NROW,
                       int NCOL,
                       const float* X,
                       int LDX,
                       int NCLVAR,
                       const int* INDCL,
                       int MAXCL,
                       int* NCLVAL,
                       float* CLVAL) {
  const Vec1<const int> indcl(INDCL);
  Vec1<int> nclval(NCLVAL);
  int gathered = 0;
  for (int i = 1; i <= NCLVAR; ++i) {
    int missingCount = 0;
    // GCLAS is given only the room that is left: after a first variable with 3 values, the second
    // starts at CLVAL(4) with capacity MAXCL - 3.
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
    // GCLAS was told only the remaining capacity, so its overflow error is answered with a message
    // that quotes the full MAXCL.
    if (N1RTY(1) == 4 && N1RCD(1) == 1) {
      E1PARI(1, MAXCL);
      E1MES(4,
            4,
            "The number of distinct values of the classification variables exceeds MAXCL = "
            "%(I1).");
      return false;
    }
    gathered += nclval(i);
    if (nclval(i) < 2) {
      E1PARI(1, i);
      E1PARI(2, nclval(i));
      E1MES(4,
            8,
            "NCLVAL(%(I1)) = %(I2). The number of distinct values for each classification "
            "variable must be greater than one.");
      return false;
    }
  }
  return true;
}

bool checkCoefficientCount(int NCOEF, int NCLVAR, int NEF, int LDCOEF, int LDCOV) {
  if (NCOEF < 1) {
    E1PARI(1, NCLVAR);
    E1PARI(2, NEF);
    E1MES(4,
          5,
          "The model specified by NCLVAR = %(I1), NEF = %(I2), and the elements in INDCL, NVEF, "
          "and INDEF yields no covariates.");
    return false;
  }
  bool fits = true;
  if (LDCOV < NCOEF) {
    fits = false;
    E1PARI(1, LDCOV);
    E1PARI(2, NCOEF);
    E1MES(4, 9, "LDCOV = %(I1).  LDCOV must be greater than or equal to NCOEF = %(I2).");
  }
  if (LDCOEF < NCOEF) {
    fits = false;
    E1PARI(1, LDCOEF);
    E1PARI(2, NCOEF);
    E1MES(4, 9, "LDCOEF = %(I1).  LDCOEF must be greater than or equal to NCOEF = %(I2).");
  }
  return fits;
}

void reportStorageFailure(int NROW, int NCOEF, int NCOL, int NCLVAR) {
  // The parameters are set after this call and so serve the second message. recountCoefficients
  // passes as NCOEF the count the storage was sized for, not the larger one it has just found.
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
}

}  // namespace pctdiff
