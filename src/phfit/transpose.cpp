#include "phfit/transpose.h"

#include <cstdint>
#include <utility>

#include "diagnostics/error_stack.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// Element p (0-based, column-major) of an NRA by NCA matrix moves to position
// p * NCA mod (N - 1) of its transpose, N = NRA * NCA; the first and last
// elements stay. The element that lands on p therefore comes from
// p * NRA mod (N - 1). Each cycle is moved once, starting from its smallest
// position: a start whose cycle reaches a smaller position was already moved.
void transposeByCycles(int NRA, int NCA, float* A) {
  const std::int64_t last = static_cast<std::int64_t>(NRA) * NCA - 1;
  Vec1<float> a(A);
  for (std::int64_t start = 1; start < last; ++start) {
    std::int64_t position = (start * NRA) % last;
    while (position > start) position = (position * NRA) % last;
    if (position < start) continue;
    // position == start: start leads its cycle.
    const float held = a(static_cast<int>(start + 1));
    std::int64_t target = start;
    std::int64_t source = (target * NRA) % last;
    while (source != start) {
      a(static_cast<int>(target + 1)) = a(static_cast<int>(source + 1));
      target = source;
      source = (target * NRA) % last;
    }
    a(static_cast<int>(target + 1)) = held;
  }
}

}  // namespace

void transposeInPlace(int NRA, int NCA, float* A) {
  if (NRA <= 1 || NCA <= 1) return;
  if (NRA == NCA) {
    ColMajor<float> a(A, NRA);
    for (int j = 2; j <= NCA; ++j) {
      for (int i = 1; i < j; ++i) std::swap(a(i, j), a(j, i));
    }
    return;
  }
  transposeByCycles(NRA, NCA, A);
}

void M1RAN(int NRA, int NCA, const float* A, float* B) {
  E1PSH("M1RAN");
  if (NRA < 1) {
    E1PARI(1, NRA);
    E1MES(5, 1, "The number of rows must be greater than zero.  NRA = %(I1)");
  }
  if (NCA < 1) {
    E1PARI(1, NCA);
    E1MES(5, 2, "The number of columns must be greater than zero.  NCA = %(I1)");
  }
  if (N1RTY(0) != 0) {
    E1POP("M1RAN");
    return;
  }
  if (A == B) {
    transposeInPlace(NRA, NCA, B);
  } else {
    ColMajor<const float> a(A, NRA);
    ColMajor<float> b(B, NCA);
    for (int j = 1; j <= NCA; ++j) {
      for (int i = 1; i <= NRA; ++i) b(j, i) = a(i, j);
    }
  }
  E1POP("M1RAN");
}

}  // namespace pctdiff
