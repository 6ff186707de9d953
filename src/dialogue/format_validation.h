#pragma once

#include <string_view>
#include <vector>

#include "dialogue/edit_descriptors.h"

namespace pctdiff {

// Reading and validation of the formats that callers hand to the matrix
// printers, such as "(g18.7)", "(w12.4)", "(2F10.3,1PE12.5)" or "(I10)".
//
// Accepted grammar. Blanks are insignificant everywhere. The format is a
// parenthesised list of items separated by commas; groups in nested
// parentheses are not supported. An item is
//   [repeat] [scale P] letter width [. digits [E exponent digits]]
// with letters in either case:
//   Fw.d        width 1..40, d 0..w-1, scale factor 0P only;
//   Ew.d, Dw.d, Gw.d   width 1..40, d 1..w-1, scale 0P or 1P, an optional
//               exponent part "E2" (the printers always write two exponent
//               digits, so only 2 is accepted);
//   Iw or Iw.m  width 1..40, m 0..w digits at least (leading zeros);
//   Vw.d, Ww.d  width 3..40, d 0..w-2, chosen from the data by the printer.
// A repeat count is 1 or more and repeats the item. The scale factor applies
// to the item it prefixes only.
//
// A format whose first item is a V or W descriptor is accepted once that
// item is valid; the items after it are read as far as they are valid and
// the first faulty one ends the list without a message.
struct MatrixFormat {
  // One descriptor per item after the repeat counts are expanded; kind is
  // 'F', 'E', 'G', 'D', 'I', 'V' or 'W'. Under 'I', d is the minimum number
  // of digits. Under 'V' and 'W', d is the number of significant digits.
  std::vector<EditDescriptor> items;
  // True when the whole format is a single V or W descriptor with no repeat
  // count or a repeat count of 1: one format is then chosen for the whole
  // matrix instead of one per column.
  bool wholeMatrixChooser = false;
};

// Validates a non-blank real-matrix format. On the first fault, records a
// terminal error (type 5) at the caller's level with the code and message of
// that kind of fault, the offending item (or the whole format) as %(L1), and
// returns false; FORMAT is then unspecified. Returns true and fills FORMAT
// otherwise. Codes: 6 no left parenthesis first, 7 no right parenthesis
// last, 8 bad character in a repeat count, 9 bad repeat count, 10 malformed
// V/W, 11 bad character in a width, 12 V/W width, 13 bad character in the
// digits of V/W or the minimum digits of I, 14 V/W digits, 15 scale factor,
// 16 malformed F, 17 F width, 18 bad character in the decimals, 19 F
// decimals, 20 I width, 21 I minimum digits, 22 malformed E/G/D, 23 E/G/D
// width, 24 bad character in the exponent digits, 25 exponent digits, 26
// E/G/D decimals, 33 a letter other than D, E, F, G, I, V, W, 34 an empty
// list or item, 35 anything else that is not a format (nested parentheses,
// an item without a descriptor).
bool parseRealMatrixFormat(std::string_view FMT, MatrixFormat& FORMAT);

// The same for an integer-matrix format, which may hold only I descriptors.
// Codes: 6, 7, 8, 9 as above, 10 I width, 11 bad character in the width, 12
// minimum digits, 13 bad character in the minimum digits, 14 a descriptor
// other than I (a scale factor included), 15 an empty list or item, 16
// anything else.
bool parseIntegerMatrixFormat(std::string_view FMT, MatrixFormat& FORMAT);

}  // namespace pctdiff
