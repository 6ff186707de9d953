#!/usr/bin/env bash
# Builds and runs every test: the Release build in build/ and the
# address + undefined-behaviour sanitizer build in build-asan/, then the
# formatting and clang-tidy checks when those tools are installed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPCTDIFF_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPCTDIFF_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

format=$(command -v clang-format || command -v clang-format-14 || true)
if [ -n "$format" ]; then
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files '*.cpp' '*.h' | xargs "$format" --dry-run -Werror
  else
    find app bench fuzz src tests -name '*.cpp' -o -name '*.h' | xargs "$format" --dry-run -Werror
  fi
  echo "formatting: clean"
else
  echo "clang-format is not installed; skipping the formatting check"
fi
scripts/tidy.sh

echo "all tests passed"
