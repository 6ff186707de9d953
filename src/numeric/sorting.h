#pragma once

#include <bit>
#include <cstdint>

#include "numeric/machine.h"

namespace pctdiff {

// VALUE as an unsigned integer that ascends with it, for sorting by integer
// comparisons: the numbers as they compare with < (so -0 and +0 are
// equal), and above them every NaN, all equal. A number's bit pattern with
// the sign bit set for the positive ones and every bit inverted for the
// negative ones ascends with the number.
inline std::uint32_t ascendingBits(float value) {
  if (IFNAN(value)) return UINT32_MAX;
  if (value == 0.0f) value = 0.0f;
  const auto bits = std::bit_cast<std::uint32_t>(value);
  constexpr std::uint32_t kSignBit = 0x80000000u;
  return (bits & kSignBit) != 0 ? ~bits : bits | kSignBit;
}

// The three sorts register on the error stack under their own names. A
// length N < 1 records a terminal error with code 1 and leaves the outputs
// alone. NaN elements (missing values) are placed after all numbers.

// RB(1..N) = RA(1..N) sorted ascending; RB may be RA.
void SVRGN(int N, const float* RA, float* RB);
// The same for 32-bit integers.
void SVIGN(int N, const int* IA, int* IB);
// RB = RA ascending with IPERM permuted alongside (IPERM is input and
// output): when IPERM holds 1..N on entry, RB(i) = RA(IPERM(i)) on return.
// RB may be RA. The order of equal keys is unspecified. Nothing is allocated.
void SVRBP(int N, const float* RA, float* RB, int* IPERM);

// IPATH 1: XPERMU(i) = X(IPERMU(i)); IPATH 2: XPERMU(IPERMU(i)) = X(i).
// IPERMU must be a permutation of 1..N. XPERMU may be X; the permutation
// is then applied in place, cycle by cycle, without work storage. N < 1 or
// an IPATH other than 1 or 2 does nothing.
void PERMU(int N, const float* X, const int* IPERMU, int IPATH, float* XPERMU);

}  // namespace pctdiff
