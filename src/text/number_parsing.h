#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pctdiff::text {

// Conversion of one token of text. Each returns false when the token is
// not a number of the kind asked for; `outOfRange` is set when it is one but
// its magnitude does not fit (a 32-bit integer, 2^64 - 1 for a whole
// number, or the finite single- or double-precision range). A whole number
// is decimal digits and nothing else (no sign, blank, point or exponent),
// at least one; an integer is a whole number with an optional sign. A real
// may carry a sign, a decimal point and an exponent introduced by E or D;
// NaN and infinity spellings are not numbers here.
bool parseWholeNumber(std::string_view token, std::uint64_t& value, bool& outOfRange);
bool parseInteger(std::string_view token, int& value, bool& outOfRange);
bool parseReal(std::string_view token, float& value, bool& outOfRange);
bool parseReal(std::string_view token, double& value, bool& outOfRange);

// The scanners under parseReal, for readers with a fast path of their own.
// scanShortDecimal reads a short plain decimal at FIRST (an optional minus
// sign, digits with at most one point, at most 15 digits) and returns
// where it ends, with VALUE correctly rounded, or nullptr where none
// stands. eightByteDecimal reads such a decimal from the eight bytes at AT
// as one word (AVAILABLE of them belong to the text; all eight must be
// readable): its length when it ends within them at a byte outside
// '-'..'9' or at AVAILABLE, with VALUE in single precision; 0 otherwise.
// The caller checks what follows the decimal.
const char* scanShortDecimal(const char* first, const char* last, double& value);
int eightByteDecimal(const char* at, std::size_t available, float& value);

}  // namespace pctdiff::text
