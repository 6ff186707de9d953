#include "support/counting_allocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace pctdiff::testing {

std::atomic<long long> allocationCount{0};
std::atomic<long long> allocatedBytes{0};

}  // namespace pctdiff::testing

namespace {

// One allocation counted, from malloc; nullptr when there is no memory.
void* counted(std::size_t size) noexcept {
  pctdiff::testing::allocationCount.fetch_add(1, std::memory_order_relaxed);
  pctdiff::testing::allocatedBytes.fetch_add(static_cast<long long>(size),
                                             std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// Every form of the global new and delete but the aligned ones (which no
// code of the project asks for) is replaced, so that each pair meets the
// same allocator: a sanitizer that checks pairs sees malloc and free
// throughout.
void* operator new(std::size_t size) {
  if (void* memory = counted(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* memory = counted(size)) return memory;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
