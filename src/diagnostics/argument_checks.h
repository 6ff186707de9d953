#pragma once

#include <string_view>

namespace pctdiff {

// Argument checks. Each compares, and on a violation records a terminal
// error (type 5) at the caller's level, with the caller's running code
// counter as its code. Every check advances the counter by the number of
// tests it stands for, whether they fail or not. The checks do not register
// on the error stack, so their messages carry the caller's name.

void CHKRNG(int IVALUE, std::string_view NAME, int LOW, int HIGH, int& ICODE);
void CHKORD(int IVALUE1,
            std::string_view NAME1,
            int IVALUE2,
            std::string_view NAME2,
            int& ICODE);
void CHKLIM(int LOW,
            int IVALUE,
            std::string_view NAME,
            int IVALUE2,
            std::string_view NAME2,
            int& ICODE);
// A NAME beginning with "*" skips the lower-bound test of IVALUE.
void CHKDIM(int LOW,
            int IVALUE,
            std::string_view NAME,
            int IVALUE2,
            std::string_view NAME2,
            int& ICODE);
void CHKNNR(float VALUE, std::string_view NAME, int& ICODE);

}  // namespace pctdiff
