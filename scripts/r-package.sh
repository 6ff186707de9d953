#!/usr/bin/env bash
# Builds the R package pctdiff (r/) with the engine's sources, and installs
# or checks it.
#
#   scripts/r-package.sh build             the tarball only
#   scripts/r-package.sh install [LIBRARY] the tarball, installed into LIBRARY
#                                          (default: the user's R library)
#   scripts/r-package.sh check             the tarball, with R CMD check --no-manual
#
# The package compiles the engine itself. r/ holds only the package's own
# files; this script copies r/ into build/r-package/pctdiff, adds the
# engine's sources that the package's C++ files reach through their
# includes (a header's .cpp beside it comes too) under src/engine/, lists
# their objects in src/Makevars (ENGINE_OBJECTS), and runs R CMD build
# there. The tarball (build/r-package/pctdiff_VERSION.tar.gz) then installs
# on its own.
# The package's version is the project's, from CMakeLists.txt.
#
# The shared object is installed without its debugging information (R's
# compiler flags have -g): 0.8 MB instead of 11 MB.
#
# check fails when R CMD check reports an ERROR or a WARNING. Its tests
# compare with `pctdiff analyse` when PCTDIFF_BINARY names build/pctdiff.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  sed -n '2,8p' "$0" >&2
  exit 2
}
[ $# -ge 1 ] || usage
command=$1
shift
case "$command" in
  build | check) [ $# -eq 0 ] || usage ;;
  install) [ $# -le 1 ] || usage ;;
  *) usage ;;
esac
command -v R >/dev/null || {
  echo "r-package.sh: R is not installed (scripts/install-deps.sh as root installs it)" >&2
  exit 1
}

out=$root/build/r-package
stage=$out/pctdiff
rm -rf "$stage"
mkdir -p "$out"
cp -r r "$stage"

# The engine's files the package needs: the closure of the quoted includes
# of the package's sources over src/, each header with its .cpp.
declare -A taken=()
queue=()
for f in r/src/*.cpp r/src/*.h; do queue+=("$f"); done
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while IFS= read -r include; do
    for candidate in "$include" "${include%.h}.cpp"; do
      if [ -f "src/$candidate" ] && [ -z "${taken[$candidate]:-}" ]; then
        taken[$candidate]=1
        queue+=("src/$candidate")
      fi
    done
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done
# r/src/engine_io.cpp defines these in the package's own way (R's console,
# no abort), so their sources stay out.
replaced=(diagnostics/console.cpp numeric/error_hooks.cpp)
for f in "${replaced[@]}"; do unset "taken[$f]"; done
objects=()
for f in "${!taken[@]}"; do
  mkdir -p "$stage/src/engine/$(dirname "$f")"
  cp "src/$f" "$stage/src/engine/$f"
  case "$f" in *.cpp) objects+=("engine/${f%.cpp}.o") ;; esac
done
mapfile -t objects < <(printf '%s\n' "${objects[@]}" | sort)
sed -i "s|^ENGINE_OBJECTS =.*|ENGINE_OBJECTS = ${objects[*]}|" "$stage/src/Makevars"

version=$(sed -n 's/^project(pctdiff VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sed -i "s/^Version: .*/Version: $version/" "$stage/DESCRIPTION"
tarball=$out/pctdiff_$version.tar.gz

jobs=$(nproc 2>/dev/null || echo 2)
export MAKEFLAGS="-j$jobs"
# --strip removes the debugging information only, so that R CMD check can
# still read the symbols of the compiled code.
export R_STRIP_SHARED_LIB="strip --strip-debug"
(cd "$out" && R CMD build --no-build-vignettes pctdiff >build.log 2>&1) || {
  cat "$out/build.log" >&2
  echo "r-package.sh: R CMD build failed" >&2
  exit 1
}

case "$command" in
  build)
    echo "$tarball"
    ;;
  install)
    library=${1:-$(Rscript -e 'cat(Sys.getenv("R_LIBS_USER"))')}
    mkdir -p "$library"
    R CMD INSTALL --strip --library="$library" "$tarball"
    ;;
  check)
    log=$out/check.log
    if ! (cd "$out" && R CMD check --no-manual --install-args=--strip "$tarball") >"$log" 2>&1; then
      cat "$log"
      echo "r-package.sh: R CMD check failed; its files are in $out/pctdiff.Rcheck" >&2
      exit 1
    fi
    status=$(sed -n 's/^Status: //p' "$log")
    case "$status" in
      *ERROR* | *WARNING*)
        cat "$log"
        echo "r-package.sh: R CMD check: $status" >&2
        exit 1
        ;;
    esac
    # What is not plain OK: the notes, and the tests that were skipped.
    grep -vE '^\* (checking .* OK|using|this is package|package encoding)' "$log" || true
    skipped=$(grep -h '^• ' "$out"/pctdiff.Rcheck/tests/testthat.Rout 2>/dev/null || true)
    [ -z "$skipped" ] || printf 'R tests skipped:\n%s\n' "$skipped"
    ;;
esac
