#include "support/counting_allocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace pctdiff::testing {

std::atomic<long long> allocationCount{0};
std::atomic<long long> allocatedBytes{0};

}  // namespace pctdiff::testing

void* operator new(std::size_t size) {
  pctdiff::testing::allocationCount.fetch_add(1, std::memory_order_relaxed);
  pctdiff::testing::allocatedBytes.fetch_add(static_cast<long long>(size),
                                             std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
