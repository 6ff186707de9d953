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
# their objects in src/engine-sources.mk, and runs R CMD build there. The
# tarball (build/r-package/pctdiff_VERSION.tar.gz) then installs on its own.
# The package's version is the project's, from CMakeLists.txt.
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
objects=()
for f in "${!taken[@]}"; do
  mkdir -p "$stage/src/engine/$(dirname "$f")"
  cp "src/$f" "$stage/src/engine/$f"
  case "$f" in *.cpp) objects+=("engine/${f%.cpp}.o") ;; esac
done
mapfile -t objects < <(printf '%s\n' "${objects[@]}" | sort)
{
  echo "# Written by scripts/r-package.sh: the engine's objects."
  printf 'ENGINE_OBJECTS ='
  printf ' \\\n  %s' "${objects[@]}"
  echo
} >"$stage/src/engine-sources.mk"

version=$(sed -n 's/^project(pctdiff VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sed -i "s/^Version: .*/Version: $version/" "$stage/DESCRIPTION"
tarball=$out/pctdiff_$version.tar.gz

jobs=$(nproc 2>/dev/null || echo 2)
export MAKEFLAGS="-j$jobs"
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
    R CMD INSTALL --library="$library" "$tarball"
    ;;
  check)
    (cd "$out" && R CMD check --no-manual "$tarball") | tee "$out/check.log"
    status=$(sed -n 's/^Status: //p' "$out/check.log")
    case "$status" in
      *ERROR* | *WARNING*)
        echo "r-package.sh: R CMD check: $status" >&2
        exit 1
        ;;
    esac
    ;;
esac
