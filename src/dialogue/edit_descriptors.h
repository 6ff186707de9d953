#pragma once

#include <string>

namespace pctdiff {

// Conversion of one value to text under the conventional edit descriptors of
// formatted output. This is the only place in the program that turns a
// number into text: the matrix printers, the driver's fixed-layout and
// free-form lines, the message parameters and the iteration report all call
// it. Rounding is that of the exact binary value. A value that does not fit
// its field is written as w asterisks.

// Fw.d: rounded to d decimals, right-aligned in w positions, minus sign for a
// negative value, a 0 before the point when the magnitude is below 1 and the
// field has room. A negative d counts as 0; w <= 0 gives an empty text.
std::string editF(double value, int w, int d);
// Ew.d with scale factor 0 (0.ddddE+xx) or 1 (d.ddddE+xx, d digits after the
// point). The exponent has a sign and two digits (three without the letter E
// when it exceeds 99).
std::string editE(double value, int w, int d, int scale);
// Dw.d: as Ew.d with the letter D.
std::string editD(double value, int w, int d, int scale);
// Gw.d: fixed point with d significant digits in w-4 positions followed by
// four blanks when the magnitude, rounded to d significant digits, lies in
// [0.1, 10^d); otherwise as Ew.d.
std::string editG(double value, int w, int d, int scale);
// Iw (m = 0) or Iw.m (at least m digits, with leading zeros): the whole
// number right-aligned in w positions.
std::string editI(long long value, int w, int m = 0);

// A parsed edit descriptor: kind is one of 'F', 'E', 'G', 'D', 'I'. Under
// 'I', d is the minimum number of digits shown (leading zeros; 0 for none).
struct EditDescriptor {
  char kind = 'F';
  int w = 0;
  int d = 0;
  int scale = 0;
};
// The value under the descriptor; under 'I' the value is rounded to the
// nearest whole number (a magnitude above the largest integer gives w
// asterisks). NaN and infinities are the caller's business (see valueText).
std::string editValue(double value, const EditDescriptor& descriptor);

// The free-form (list-directed) layout of one real: exactly 15 characters.
// Fixed point with 7 significant digits right-aligned in 11 characters plus 4
// blanks when the value is not zero and its magnitude, taken to 7 significant
// digits, lies in [0.1, 10^7); otherwise d.dddddddE+dd right-aligned in 15.
std::string editFreeReal(float value);

}  // namespace pctdiff
