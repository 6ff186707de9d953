#pragma once

#include <atomic>

// A program linked with counting_allocator.cpp has its global operator new
// replaced by one that counts every allocation and its bytes (taken from
// malloc, given back to free), for the tests and benchmarks that show where
// a loop allocates. Only the programs that need it link it.

namespace pctdiff::testing {

// Allocations made, and their bytes, since the program started.
extern std::atomic<long long> allocationCount;
extern std::atomic<long long> allocatedBytes;

}  // namespace pctdiff::testing
