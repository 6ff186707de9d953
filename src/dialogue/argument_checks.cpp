#include "dialogue/argument_checks.h"

#include "dialogue/error_stack.h"

namespace pctdiff {

// None of the checks registers on the error stack: their messages are
// recorded at the caller's level and carry the caller's name.

void CHKRNG(int IVALUE, std::string_view NAME, int LOW, int HIGH, int& ICODE) {
  if (HIGH < LOW) {
    if (IVALUE < LOW) {
      E1PARL(1, NAME);
      E1PARI(1, IVALUE);
      E1PARI(2, LOW);
      E1MES(5, ICODE, "%(L1) = %(I1).  %(L1) must be greater than or equal to %(I2).");
    }
  } else if (IVALUE < LOW || IVALUE > HIGH) {
    E1PARL(1, NAME);
    E1PARI(1, IVALUE);
    E1PARI(2, LOW);
    E1PARI(3, HIGH);
    E1MES(5,
          ICODE,
          "%(L1) = %(I1).  %(L1) must be greater than or equal to %(I2) and less than or equal "
          "to %(I3).");
  }
  ++ICODE;
}

void CHKORD(int IVALUE1, std::string_view NAME1, int IVALUE2, std::string_view NAME2, int& ICODE) {
  if (IVALUE1 > IVALUE2) {
    E1PARL(1, NAME1);
    E1PARI(1, IVALUE1);
    E1PARL(2, NAME2);
    E1PARI(2, IVALUE2);
    E1MES(5, ICODE, "%(L1) = %(I1) and %(L2) = %(I2).  %(L1) must be less than or equal to %(L2).");
  }
  ++ICODE;
}

void CHKLIM(
    int LOW, int IVALUE, std::string_view NAME, int IVALUE2, std::string_view NAME2, int& ICODE) {
  CHKRNG(IVALUE, NAME, LOW, -1, ICODE);
  if (IVALUE2 > 0) {
    CHKORD(IVALUE, NAME, IVALUE2, NAME2, ICODE);
  } else {
    ++ICODE;
  }
}

void CHKDIM(
    int LOW, int IVALUE, std::string_view NAME, int IVALUE2, std::string_view NAME2, int& ICODE) {
  std::string_view name = NAME;
  if (!name.empty() && name.front() == '*') {
    // The size's own lower bound was reported by an earlier call.
    name.remove_prefix(1);
    ++ICODE;
  } else {
    CHKRNG(IVALUE, name, LOW, -1, ICODE);
  }
  CHKRNG(IVALUE2, NAME2, 1, -1, ICODE);
  if (IVALUE2 > 0) {
    CHKORD(IVALUE, name, IVALUE2, NAME2, ICODE);
  } else {
    ++ICODE;
  }
}

void CHKNNR(float VALUE, std::string_view NAME, int& ICODE) {
  // A value that is not a number fails no comparison and so passes.
  if (VALUE < 0.0f) {
    E1PARL(1, NAME);
    E1PARR(1, VALUE);
    E1MES(5, ICODE, "%(L1) = %(R1).  %(L1) must be greater than or equal to zero.");
  }
  ++ICODE;
}

}  // namespace pctdiff
