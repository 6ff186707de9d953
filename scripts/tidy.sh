#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the sources in src/,
# app/ and fuzz/, using the compile commands of build/ (configured here
# when missing). Exits 1 when it reports anything, and when clang-tidy is
# not installed.
#
#   scripts/tidy.sh [--analyzer] [FILE...]
#
# FILE...     default: every .cpp in src/, app/, fuzz/
# --analyzer  also the path-sensitive static analyzer's checks (null
#             dereferences, C++ object lifetimes, dead stores); about four
#             times as long, so the test command leaves it out
set -euo pipefail
cd "$(dirname "$0")/.."

tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [ -z "$tidy" ]; then
  echo "tidy.sh: clang-tidy is not installed (scripts/install-deps.sh as root installs it)" >&2
  exit 1
fi

if [ ! -f build/compile_commands.json ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
fi

analyzer=()
if [ "${1:-}" = "--analyzer" ]; then
  shift
  analyzer=("--checks=clang-analyzer-core.*,clang-analyzer-cplusplus.*,clang-analyzer-deadcode.DeadStores")
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  # Largest first, so that no long file is left to run alone at the end.
  mapfile -t files < <(find src app fuzz -name '*.cpp' -printf '%s %p\n' | sort -k1,1nr -k2 | cut -d' ' -f2-)
fi

# The compile commands are the g++ build's: clang does not know some of its
# warning switches, and compiler warnings are not this tool's business.
extra=(--extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error --extra-arg=-w)
jobs=$(nproc 2>/dev/null || echo 2)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One clang-tidy per file, in parallel, each into its own report so that
# the reports do not interleave.
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -I{} sh -c 'f="$1"; shift; "$@" "$f" >"$0/$(echo "$f" | tr / _).log" 2>&1' \
    "$out" {} "$tidy" -p build --quiet "${extra[@]}" "${analyzer[@]}" || true
log=$out/all
cat "$out"/*.log >"$log"

findings=$(grep -cE '(warning|error): .*\[[a-z0-9.,-]+\]$' "$log" || true)
if [ "$findings" -gt 0 ]; then
  grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed|^Use -header-filter|^Error while processing' "$log"
  echo "tidy.sh: $findings finding(s)"
  exit 1
fi
echo "tidy.sh: clean (${#files[@]} files)"
