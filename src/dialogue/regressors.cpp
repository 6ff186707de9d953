#include "dialogue/regressors.h"

#include <climits>

#include "dialogue/argument_checks.h"
#include "dialogue/error_stack.h"
#include "dialogue/model_checks.h"
#include "numeric/column_major.h"
#include "numeric/machine.h"
#include "numeric/sorting.h"

namespace pctdiff {

void GCLAS(int IDO,
           int NROW,
           int NCOL,
           const float* X,
           int LDX,
           int NCLVAR,
           const int* INDCL,
           int MAXCL,
           int* NCLVAL,
           float* CLVAL,
           int* NCLMISS) {
  E1PSH("GCLAS");
  int code = 1;
  CHKRNG(IDO, "IDO", 0, 3, code);
  CHKDIM(0, NROW, "NROW", LDX, "LDX", code);
  CHKRNG(NCOL, "NCOL", 0, -1, code);
  CHKRNG(NCLVAR, "NCLVAR", 0, -1, code);
  CHKRNG(MAXCL, "MAXCL", 0, -1, code);
  const Vec1<const int> indcl(INDCL);
  for (int p = 1; p <= NCLVAR; ++p) {
    if (indcl(p) < 1 || indcl(p) > NCOL) {
      E1PARI(1, p);
      E1PARI(2, indcl(p));
      E1PARI(3, NCOL);
      E1MES(5,
            9,
            "INDCL(%(I1)) = %(I2) and NCOL = %(I3).  INDCL(%(I1)) must be greater than or equal "
            "1 and less than or equal to NCOL.");
    }
  }
  if (N1RTY(0) != 0) {
    E1POP("GCLAS");
    return;
  }

  const ColMajor<const float> x(X, LDX);
  Vec1<int> nclval(NCLVAL);
  Vec1<float> clval(CLVAL);
  Vec1<int> nclmiss(NCLMISS);
  int gathered = 0;
  if (IDO == 0 || IDO == 1) {
    for (int p = 1; p <= NCLVAR; ++p) {
      nclval(p) = 0;
      nclmiss(p) = 0;
    }
  } else {
    for (int p = 1; p <= NCLVAR; ++p) gathered += nclval(p);
  }

  int blockStart = 0;  // elements of CLVAL before the block of variable p
  for (int p = 1; p <= NCLVAR; ++p) {
    for (int r = 1; r <= NROW; ++r) {
      const float value = x(r, indcl(p));
      if (IFNAN(value)) {
        ++nclmiss(p);
        continue;
      }
      const int blockEnd = blockStart + nclval(p);
      bool known = false;
      for (int k = blockStart + 1; k <= blockEnd && !known; ++k) known = clval(k) == value;
      if (known) continue;
      if (gathered + 1 > MAXCL) {
        E1PARI(1, MAXCL);
        E1MES(4,
              1,
              "MAXCL = %(I1) is too small.  MAXCL and the dimension of CLVAL should be "
              "increased, or the number of values of the class variables must be decreased "
              "(e.g, rounding may be desirable).");
        E1POP("GCLAS");
        return;
      }
      // Make room after this block by moving the later blocks up by one.
      for (int k = gathered; k > blockEnd; --k) clval(k + 1) = clval(k);
      clval(blockEnd + 1) = value;
      ++nclval(p);
      ++gathered;
    }
    blockStart += nclval(p);
  }

  if (IDO == 0 || IDO == 3) {
    blockStart = 0;
    for (int p = 1; p <= NCLVAR; ++p) {
      if (nclval(p) > 1) SVRGN(nclval(p), clval.at(blockStart + 1), clval.at(blockStart + 1));
      blockStart += nclval(p);
    }
  }
  E1POP("GCLAS");
}

namespace {

// Index p of the classification variable whose column is `column` (the first
// match), or 0 when the column holds a continuous variable.
int classificationIndex(int NCLVAR, const Vec1<const int>& indcl, int column) {
  for (int p = 1; p <= NCLVAR; ++p) {
    if (indcl(p) == column) return p;
  }
  return 0;
}

// Level (from 1) of `value` within the block of variable p, 0 when absent.
int levelOf(int p, float value, const Vec1<const int>& nclval, const Vec1<const float>& clval) {
  int blockStart = 0;
  for (int earlier = 1; earlier < p; ++earlier) blockStart += nclval(earlier);
  for (int level = 1; level <= nclval(p); ++level) {
    if (clval(blockStart + level) == value) return level;
  }
  return 0;
}

// The model description GRGLM reads, through one-based views.
struct ModelLists {
  int NCOL;
  int NCLVAR;
  Vec1<const int> indcl;
  Vec1<const int> nclval;
  Vec1<const float> clval;
  int NEF;
  Vec1<const int> nvef;
  Vec1<const int> indef;
};

// The checks of the column lists and the level counts (codes 11 to 14), made
// once the list lengths are known to be valid.
void checkModelLists(const ModelLists& m) {
  int code = 11;
  checkColumnList("INDCL", m.NCLVAR, m.indcl.at(1), m.NCOL, code);
  bool effectsValid = true;
  for (int e = 1; e <= m.NEF; ++e) {
    if (m.nvef(e) < 1) {
      effectsValid = false;
      E1PARI(1, e);
      E1PARI(2, m.nvef(e));
      E1MES(5, code, "NVEF(%(I1)) = %(I2).  NVEF(%(I1)) must be greater than or equal to 1.");
    }
  }
  ++code;
  if (effectsValid) {
    int variables = 0;
    for (int e = 1; e <= m.NEF; ++e) variables += m.nvef(e);
    checkColumnList("INDEF", variables, m.indef.at(1), m.NCOL, code);
  } else {
    ++code;
  }
  for (int p = 1; p <= m.NCLVAR; ++p) {
    if (m.nclval(p) < 1) {
      E1PARI(1, p);
      E1PARI(2, m.nclval(p));
      E1MES(5, code, "NCLVAL(%(I1)) = %(I2).  NCLVAL(%(I1)) must be greater than or equal to one.");
    }
  }
}

// The number of regressors of the model when each classification variable
// loses `dropped` of its levels to the coding.
int countRegressors(const ModelLists& m, int dropped) {
  int count = 0;
  int variable = 0;
  for (int e = 1; e <= m.NEF; ++e) {
    int columns = 1;
    for (int j = 1; j <= m.nvef(e); ++j) {
      const int p = classificationIndex(m.NCLVAR, m.indcl, m.indef(variable + j));
      if (p > 0) columns *= m.nclval(p) - dropped;
    }
    variable += m.nvef(e);
    count += columns;
  }
  return count;
}

// The columns of one effect in one row of the regressors.
struct EffectColumns {
  int count;     // columns of the effect (0: a classification variable with
                 // one level, coded without its last level, leaves none)
  bool missing;  // a NaN value or an unknown level: the columns are NaN
};

// Writes the columns of effect e, whose variables are INDEF(variable + 1 ..
// variable + NVEF(e)), for row r of X into REG(r, first...) under the coding
// dummyMode (1 indicator, 2 without the last level, 3 effect coding). The
// variables are visited from the last listed to the first; the product of
// the continuous values is rounded in that order.
EffectColumns codeEffect(const ModelLists& m,
                         int dummyMode,
                         const ColMajor<const float>& x,
                         int r,
                         int e,
                         int variable,
                         int first,
                         const ColMajor<float>& reg) {
  const int dropped = dummyMode == 1 ? 0 : 1;
  int columns = 1;       // columns built so far (c)
  int position = 1;      // position of the nonzero column within them (q)
  float product = 1.0f;  // product of continuous values (P)
  bool missing = false;
  int classSeen = 0;    // classification variables looked up (k)
  int atLastLevel = 0;  // of those, how many stand at their last level (z)
  for (int j = m.nvef(e); j >= 1; --j) {
    const int column = m.indef(variable + j);
    const float value = x(r, column);
    if (IFNAN(value)) missing = true;
    const int p = classificationIndex(m.NCLVAR, m.indcl, column);
    if (p > 0) {
      const int levels = m.nclval(p);
      if (!missing) {
        ++classSeen;
        const int level = levelOf(p, value, m.nclval, m.clval);
        if (level == 0) {
          missing = true;
        } else if (levels == 1 && dummyMode != 1) {
          return {0, false};
        } else {
          if (level == levels) ++atLastLevel;
          if (atLastLevel == 0 || dummyMode == 1) {
            position += (level - 1) * columns;
          } else if (dummyMode == 2) {
            // The effect is zero in every column.
          } else if (level < levels) {
            // Effect coding: the block built so far moves to the slot of
            // this level, every other slot of this variable is zero.
            const int slotStart = first + (level - 1) * columns;
            if (level > 1) {
              for (int k = 0; k < columns; ++k) reg(r, slotStart + k) = reg(r, first + k);
            }
            for (int slot = 1; slot <= levels - 1; ++slot) {
              if (slot == level) continue;
              const int start = first + (slot - 1) * columns;
              for (int k = 0; k < columns; ++k) reg(r, start + k) = 0.0f;
            }
          } else {
            // Effect coding at the last level: -1 in every slot.
            if (classSeen == 1) {
              for (int k = 0; k < levels - 1; ++k) reg(r, first + k) = -product;
            } else {
              if (atLastLevel == 1) {
                for (int k = 0; k < columns; ++k) reg(r, first + k) = 0.0f;
                reg(r, first + position - 1) = -product;
              } else {
                for (int k = 0; k < columns; ++k) reg(r, first + k) = -reg(r, first + k);
              }
              for (int slot = 2; slot <= levels - 1; ++slot) {
                const int start = first + (slot - 1) * columns;
                for (int k = 0; k < columns; ++k) reg(r, start + k) = reg(r, first + k);
              }
            }
          }
        }
      }
      columns *= levels - dropped;
    } else if (!missing) {
      if (atLastLevel == 0 || dummyMode != 3) {
        product *= value;
      } else {
        for (int k = 0; k < columns; ++k) reg(r, first + k) *= value;
      }
    }
  }
  if (missing) {
    const float nan = AMACH(6);
    for (int k = 0; k < columns; ++k) reg(r, first + k) = nan;
  } else if (atLastLevel == 0 || dummyMode == 1) {
    for (int k = 0; k < columns; ++k) reg(r, first + k) = 0.0f;
    reg(r, first + position - 1) = product;
  } else if (dummyMode == 2) {
    for (int k = 0; k < columns; ++k) reg(r, first + k) = 0.0f;
  }
  return {columns, missing};
}

}  // namespace

void GRGLM(int NROW,
           int NCOL,
           const float* X,
           int LDX,
           int NCLVAR,
           const int* INDCL,
           const int* NCLVAL,
           const float* CLVAL,
           int NEF,
           const int* NVEF,
           const int* INDEF,
           int IDUMMY,
           int& NREG,
           float* REG,
           int LDREG,
           int& NREGMISS) {
  E1PSH("GRGLM");
  int code = 1;
  CHKDIM(1, NROW, "NROW", LDX, "LDX", code);
  const int dummyMode = IDUMMY == INT_MIN ? INT_MAX : (IDUMMY < 0 ? -IDUMMY : IDUMMY);
  CHKRNG(dummyMode, "IABS(IDUMMY)", 1, 3, code);
  CHKDIM(1, NROW, "*NROW", LDREG, "LDREG", code);
  CHKRNG(NCOL, "NCOL", 1, -1, code);
  CHKRNG(NCLVAR, "NCLVAR", 0, -1, code);
  CHKRNG(NEF, "NEF", 0, -1, code);
  const ModelLists model{NCOL,
                         NCLVAR,
                         Vec1<const int>(INDCL),
                         Vec1<const int>(NCLVAL),
                         Vec1<const float>(CLVAL),
                         NEF,
                         Vec1<const int>(NVEF),
                         Vec1<const int>(INDEF)};
  // The lists are only examined when their lengths are valid.
  if (NCOL >= 1 && NCLVAR >= 0 && NEF >= 0) checkModelLists(model);
  if (N1RTY(0) != 0) {
    E1POP("GRGLM");
    return;
  }

  NREGMISS = 0;
  if (IDUMMY < 0) {
    // Columns lost to the coding: the last level gets no column of its own
    // except with indicator coding.
    NREG = countRegressors(model, dummyMode == 1 ? 0 : 1);
    E1POP("GRGLM");
    return;
  }

  // Without classification variables INDCL, NCLVAL and CLVAL are never read.
  const ColMajor<const float> x(X, LDX);
  const ColMajor<float> reg(REG, LDREG);
  for (int r = 1; r <= NROW; ++r) {
    NREG = 0;
    bool rowMissing = false;
    int variable = 0;  // INDEF entries of the effects before e
    for (int e = 1; e <= NEF; ++e) {
      const EffectColumns effect = codeEffect(model, dummyMode, x, r, e, variable, NREG + 1, reg);
      variable += model.nvef(e);
      NREG += effect.count;
      if (effect.missing) rowMissing = true;
    }
    if (rowMissing) ++NREGMISS;
  }
  E1POP("GRGLM");
}

}  // namespace pctdiff
