#pragma once

#include <bit>
#include <cstdint>

namespace pctdiff {

// Single-precision machine constants: 1 smallest positive normalised number,
// 2 largest finite number, 3 2^-24, 4 2^-23, 5 log10(2), 6 quiet NaN,
// 7 +infinity, 8 -infinity. Any other N registers AMACH on the error
// stack, records a terminal error (code 5) and returns NaN.
float AMACH(int N);

// True when the exponent bits of X are all set and the fraction is not zero.
// Infinities are ordinary values. Inline: the sorts and the screening ask
// it for every value they look at.
inline bool IFNAN(float X) {
  constexpr std::uint32_t exponentBits = 0x7f800000u;
  constexpr std::uint32_t fractionBits = 0x007fffffu;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(X);
  return (bits & exponentBits) == exponentBits && (bits & fractionBits) != 0;
}

}  // namespace pctdiff
