#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace pctdiff {

// Scratch space of n values for the inner routines that need a few per
// covariate: held in the object itself up to kInline values (no heap
// allocation, as a bootstrap replicate needs), on the heap beyond. Every
// value starts as FILL.
template <class T, std::size_t kInline>
class SmallBuffer {
 public:
  explicit SmallBuffer(std::size_t n, T fill = T()) : size_(n) {
    if (n > kInline) {
      heap_.assign(n, fill);
      data_ = heap_.data();
    } else {
      local_.fill(fill);
      data_ = local_.data();
    }
  }
  SmallBuffer(const SmallBuffer&) = delete;
  SmallBuffer& operator=(const SmallBuffer&) = delete;

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  T& operator[](std::size_t at) { return data_[at]; }
  const T& operator[](std::size_t at) const { return data_[at]; }

 private:
  std::size_t size_;
  std::array<T, kInline> local_{};
  std::vector<T> heap_;
  T* data_ = nullptr;
};

// Covariates the per-covariate scratch space holds without the heap, and
// the entries of a matrix of that many.
inline constexpr std::size_t kInlineCovariates = 16;
inline constexpr std::size_t kInlineCovariateMatrix = kInlineCovariates * kInlineCovariates;

}  // namespace pctdiff
