#pragma once

#include <cstddef>

namespace pctdiff {

// One-based, column-major view of a caller-owned array with an explicit
// leading dimension: ColMajor<float> a(A, LDA); a(i, j) is A(i, j).
// Every routine that indexes a matrix goes through this helper.
template <class T>
class ColMajor {
 public:
  ColMajor(T* base, int ld) : base_(base), ld_(ld) {}

  T& operator()(int i, int j) const {
    return base_[static_cast<std::ptrdiff_t>(j - 1) * ld_ + (i - 1)];
  }
  // Address of element (i, j), for handing a column to a vector kernel.
  T* at(int i, int j) const { return &(*this)(i, j); }
  int ld() const { return ld_; }
  T* data() const { return base_; }

 private:
  T* base_;
  int ld_;
};

// One-based view of a vector: Vec1<float> x(X); x(i) is X(i).
template <class T>
class Vec1 {
 public:
  explicit Vec1(T* base) : base_(base) {}
  T& operator()(int i) const { return base_[i - 1]; }
  T* at(int i) const { return base_ + (i - 1); }

 private:
  T* base_;
};

}  // namespace pctdiff
