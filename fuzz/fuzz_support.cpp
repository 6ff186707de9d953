/*
 * Names the broken invariant on stderr, then aborts, so execution never continues.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"

namespace pctdiff::fuzz {

void invariantFailed(const char* what) {
  std::fprintf(stderr, "fuzz invariant failed: %s\n", what);
  std::abort();
}

}  // namespace pctdiff::fuzz
