#!/usr/bin/env bash
# Builds and runs every test: the Release build in build/ (with the check of
# the benchmark programs) and the address + undefined-behaviour sanitizer
# build in build-asan/, the check of the R and Python packages, then the formatting and
# clang-tidy checks. Fails when any
# of them cannot run: the tests are asked for explicitly, and a missing
# clang-format or clang-tidy is an error, not a skipped check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

# The benchmark programs of bench/ are built with the rest (a tenth of the
# build) and checked after the tests: every benchmark runs once, and a short
# run of the coverage study must give a well-formed table with figures in
# their bands (scripts/bench-check.sh, about ten seconds).
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPCTDIFF_TESTS=ON -DPCTDIFF_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
scripts/bench-check.sh build

# The Python package, built from python/ with the engine's libraries
# (compiled again as position-independent code, in build/python-package)
# and tested by pytest against build/pctdiff: about a minute on 2 cores,
# nearly all of it the compiling.
PCTDIFF_BINARY=$PWD/build/pctdiff PCTDIFF_JOBS=$jobs scripts/python-package.sh test

# clang-tidy needs only the compile commands of build/; it runs beside the
# sanitizer build and its tests, which leave the processors idle at times
# (configuring, linking, waiting for the programs the tests start), and
# its report is shown when both are done.
tidy_log=build/tidy.log
# In a process group of its own, so that a failure below stops all of it.
setsid scripts/tidy.sh >"$tidy_log" 2>&1 &
tidy_pid=$!
# The R package, built from r/ with the engine's sources and checked by R
# CMD check, whose tests compare its results with build/pctdiff analyse. It
# needs only build/ too, and its mostly single-threaded steps run beside the
# sanitizer build as well. Its tests also run the R examples of README.md
# and compare what they print with the README.
r_log=build/r-package-check.log
PCTDIFF_BINARY=$PWD/build/pctdiff PCTDIFF_README=$PWD/README.md \
  setsid scripts/r-package.sh check >"$r_log" 2>&1 &
r_pid=$!
trap 'kill -- "-$tidy_pid" "-$r_pid" 2>/dev/null || true' EXIT

# Line tables only (-g1): the sanitizers' reports keep their file and line,
# and the build takes a quarter less time than with full debug information.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DPCTDIFF_TESTS=ON \
  -DPCTDIFF_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

format=$(command -v clang-format || command -v clang-format-14 || true)
if [ -z "$format" ]; then
  echo "test.sh: clang-format is not installed (scripts/install-deps.sh as root installs it)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files '*.cpp' '*.h' | xargs "$format" --dry-run -Werror
else
  find app bench fuzz src tests -name '*.cpp' -o -name '*.h' | xargs "$format" --dry-run -Werror
fi
echo "formatting: clean"

r_status=0
wait "$r_pid" || r_status=$?
cat "$r_log"
tidy_status=0
wait "$tidy_pid" || tidy_status=$?
trap - EXIT
cat "$tidy_log"
[ "$r_status" -eq 0 ] || exit "$r_status"
[ "$tidy_status" -eq 0 ] || exit "$tidy_status"

echo "all tests passed"
