#pragma once

#include <cstddef>

namespace pctdiff {

// One-based view of N elements of a caller-owned vector stored with stride
// INC, following the reference linear-algebra subprograms: for INC >= 0
// element i is at (i-1)*INC, for INC < 0 the walk starts at the far end,
// (N-i)*|INC|, so that element 1 is the last one in memory. A stride of 0
// makes every element the same storage location.
template <class T>
class StridedVec {
 public:
  StridedVec(T* base, int n, int inc)
      : base_(inc < 0 && n > 1 ? base + static_cast<std::ptrdiff_t>(1 - n) * inc : base),
        inc_(inc) {}

  T& operator()(int i) const { return base_[static_cast<std::ptrdiff_t>(i - 1) * inc_]; }

 private:
  T* base_;
  int inc_;
};

}  // namespace pctdiff
