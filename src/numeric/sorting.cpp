#include "numeric/sorting.h"

#include <algorithm>
#include <utility>

#include "numeric/column_major.h"
#include "numeric/error_hooks.h"
#include "numeric/machine.h"

namespace pctdiff {

namespace {

// Ascending order with every NaN after every number. A plain "<" is not a
// strict weak ordering once a NaN is present, and std::sort may then read
// outside the range; this order keeps the sorts safe on missing values.
bool ascending(float a, float b) {
  return a < b || (!IFNAN(a) && IFNAN(b));
}

// Moves the entry at `root` down the max-heap of `count` entries (one-based)
// so that the heap property holds again below it; `partner` follows the keys.
void siftDown(const Vec1<float>& keys, const Vec1<int>& partner, int root, int count) {
  while (2 * root <= count) {
    int child = 2 * root;
    if (child < count && ascending(keys(child), keys(child + 1))) ++child;
    if (!ascending(keys(root), keys(child))) return;
    std::swap(keys(root), keys(child));
    std::swap(partner(root), partner(child));
    root = child;
  }
}

// Starting at `start`, follows the permutation until it comes back; `start`
// leads its cycle when no smaller index lies on it. A walk longer than N (an
// IPERMU that is not a permutation) is not a cycle and is left alone.
bool leadsCycle(int N, const Vec1<const int>& permutation, int start) {
  int index = permutation(start);
  for (int steps = 1; index != start; ++steps) {
    if (index < start || index < 1 || index > N || steps > N) return false;
    index = permutation(index);
  }
  return true;
}

// PERMU with XPERMU the same array as X: each cycle of the permutation is
// rotated once, from its smallest index, so no work storage is needed.
void permuteInPlace(int N, const Vec1<const int>& permutation, int IPATH, const Vec1<float>& x) {
  for (int start = 1; start <= N; ++start) {
    if (!leadsCycle(N, permutation, start)) continue;
    if (IPATH == 1) {
      // x(k) takes x(permutation(k)) along the cycle.
      const float first = x(start);
      int index = start;
      for (int next = permutation(index); next != start; next = permutation(index)) {
        x(index) = x(next);
        index = next;
      }
      x(index) = first;
    } else {
      // x(permutation(k)) takes x(k) along the cycle.
      float carried = x(start);
      int index = permutation(start);
      while (true) {
        std::swap(carried, x(index));
        if (index == start) break;
        index = permutation(index);
      }
    }
  }
}

}  // namespace

void SVRGN(int N, const float* RA, float* RB) {
  report::push("SVRGN");
  if (N < 1) {
    report::parI(1, N);
    report::mes(
        5, 1, "N = %(I1).  The length of RA and RB, N, must be greater than or equal to one.");
    report::pop("SVRGN");
    return;
  }
  if (RB != RA) std::copy(RA, RA + N, RB);
  std::sort(RB, RB + N, ascending);
  report::pop("SVRGN");
}

void SVIGN(int N, const int* IA, int* IB) {
  report::push("SVIGN");
  if (N < 1) {
    report::parI(1, N);
    report::mes(5,
                1,
                "The length of vector IA must be greater than or equal to one.  On input the "
                "length, N, is given as %(I1).");
    report::pop("SVIGN");
    return;
  }
  if (IB != IA) std::copy(IA, IA + N, IB);
  std::sort(IB, IB + N);
  report::pop("SVIGN");
}

void SVRBP(int N, const float* RA, float* RB, int* IPERM) {
  report::push("SVRBP");
  if (N < 1) {
    report::parI(1, N);
    report::mes(5,
                1,
                "The length of vectors RA, RB, and IPERM must be greater than or equal to one.  "
                "On input the length, N, is given as %(I1).");
    report::pop("SVRBP");
    return;
  }
  if (RB != RA) std::copy(RA, RA + N, RB);
  // Heap sort moves the keys and the permutation together in place.
  const Vec1<float> keys(RB);
  const Vec1<int> partner(IPERM);
  for (int root = N / 2; root >= 1; --root) siftDown(keys, partner, root, N);
  for (int count = N; count > 1; --count) {
    std::swap(keys(1), keys(count));
    std::swap(partner(1), partner(count));
    siftDown(keys, partner, 1, count - 1);
  }
  report::pop("SVRBP");
}

void PERMU(int N, const float* X, const int* IPERMU, int IPATH, float* XPERMU) {
  if (N < 1 || (IPATH != 1 && IPATH != 2)) return;
  const Vec1<const int> permutation(IPERMU);
  const Vec1<float> result(XPERMU);
  if (XPERMU == X) {
    permuteInPlace(N, permutation, IPATH, result);
    return;
  }
  const Vec1<const float> source(X);
  for (int i = 1; i <= N; ++i) {
    if (IPATH == 1) {
      result(i) = source(permutation(i));
    } else {
      result(permutation(i)) = source(i);
    }
  }
}

}  // namespace pctdiff
