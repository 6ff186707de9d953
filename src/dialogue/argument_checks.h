#pragma once

#include <string_view>

namespace pctdiff {

// Argument checks. Each compares, and on a violation records a terminal
// error (type 5) at the caller's level, with the caller's running code
// counter as its code. Every check advances the counter by the number of
// tests it stands for, whether they fail or not. The checks do not register
// on the error stack, so their messages carry the caller's name.

// One test: IVALUE must lie in LOW..HIGH, or be at least LOW when HIGH is
// less than LOW.
void CHKRNG(int IVALUE, std::string_view NAME, int LOW, int HIGH, int& ICODE);
// One test: IVALUE1 must not exceed IVALUE2.
void CHKORD(int IVALUE1, std::string_view NAME1, int IVALUE2, std::string_view NAME2, int& ICODE);
// Two tests: IVALUE must be at least LOW; IVALUE must not exceed IVALUE2,
// tested only when IVALUE2 is positive.
void CHKLIM(
    int LOW, int IVALUE, std::string_view NAME, int IVALUE2, std::string_view NAME2, int& ICODE);
// Three tests: IVALUE must be at least LOW; IVALUE2 must be at least 1;
// IVALUE must not exceed IVALUE2, tested only when IVALUE2 is positive. A
// NAME beginning with "*" skips the first test (its code is still counted)
// and is reported without the "*".
void CHKDIM(
    int LOW, int IVALUE, std::string_view NAME, int IVALUE2, std::string_view NAME2, int& ICODE);
// One test: VALUE must not be negative; a value that is not a number passes.
void CHKNNR(float VALUE, std::string_view NAME, int& ICODE);

}  // namespace pctdiff
