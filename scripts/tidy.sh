#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the sources in src/,
# app/, fuzz/ and r/src/, using the compile commands of build/ (configured
# here when missing) and, for the R package's r/src/, compile commands
# written here with R's and Rcpp's include folders and src/ in place of the
# engine's copy. Exits 1 when it reports anything, and when clang-tidy is
# not installed.
#
#   scripts/tidy.sh [--analyzer] [FILE...]
#
# FILE...     default: every .cpp in src/, app/, fuzz/, r/src/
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
  mapfile -t files < <(find src app fuzz r/src -name '*.cpp' -printf '%s %p\n' | sort -k1,1nr -k2 | cut -d' ' -f2-)
fi

r_commands=build/r-tidy
r_files=()
for f in "${files[@]}"; do case "$f" in r/*) r_files+=("$f") ;; esac; done
if [ ${#r_files[@]} -gt 0 ]; then
  rcpp=$(Rscript -e 'cat(system.file("include", package = "Rcpp"))' 2>/dev/null || true)
  if [ -z "$rcpp" ]; then
    echo "tidy.sh: R with Rcpp is needed for ${r_files[*]} (scripts/install-deps.sh as root installs them)" >&2
    exit 1
  fi
  flags="-std=gnu++20 $(R CMD config --cppflags) -I$rcpp -I$PWD/src -DNDEBUG"
  mkdir -p "$r_commands"
  {
    echo "["
    for f in "${r_files[@]}"; do
      [ "$f" = "${r_files[0]}" ] || echo ","
      printf '{"directory": "%s", "file": "%s", "command": "g++ %s -c %s"}' \
        "$PWD" "$PWD/$f" "$flags" "$PWD/$f"
    done
    echo "]"
  } >"$r_commands/compile_commands.json"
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
  xargs -P "$jobs" -I{} sh -c 'out="$0" r="$1" f="$2"; shift 2
    case "$f" in r/*) commands=$r ;; *) commands=build ;; esac
    "$@" -p "$commands" "$f" >"$out/$(echo "$f" | tr / _).log" 2>&1' \
    "$out" "$r_commands" {} "$tidy" --quiet "${extra[@]}" "${analyzer[@]}" || true
log=$out/all
cat "$out"/*.log >"$log"

findings=$(grep -cE '(warning|error): .*\[[a-z0-9.,-]+\]$' "$log" || true)
if [ "$findings" -gt 0 ]; then
  grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed|^Use -header-filter|^Error while processing' "$log"
  echo "tidy.sh: $findings finding(s)"
  exit 1
fi
echo "tidy.sh: clean (${#files[@]} files)"
