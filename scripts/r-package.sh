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
# files; this script copies r/ into build/r-package/pctdiff and adds under
# src/engine/ the sources the package compiles, with every header they
# include: the whole of src/engine (the engine is one folder, and the
# package takes all of it), and the sources beside every header that the
# package's own sources and the engine's include, from the layers below
# and the front end's files the bridge uses (the profiles, the run, the
# text report). The reader of delimited files (batch/csv_reader,
# batch/study_table) stays out: the package builds its study from the data
# frame's vectors, and reads no file. The list of the objects goes into
# the staged src/Makevars as ENGINE_OBJECTS, and R CMD build runs there.
# The tarball (build/r-package/pctdiff_VERSION.tar.gz) then installs on
# its own. The package's version is the project's, from CMakeLists.txt.
#
# The shared object is installed without its debugging information (R's
# compiler flags have -g): 0.8 MB instead of 11 MB.
#
# check fails when R CMD check reports an ERROR or a WARNING, and when a
# source from outside src/engine is used by nothing the package calls (so
# that a header included for its types alone brings in no routines). Its
# tests compare with `pctdiff analyse` when PCTDIFF_BINARY names
# build/pctdiff. It compiles without debugging information (the user's
# Makevars file of the check drops -g from R's C++ flags), which the shared
# object is stripped of anyway: a seventh of the compile time.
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

# The files the package compiles: every source of src/engine, and the
# source beside each header that those and the package's own sources
# include (but the file reader's); with every header any of them includes.
excluded=" batch/csv_reader.cpp batch/study_table.cpp "
declare -A taken=()
sources=()
queue=(r/src/*.cpp r/src/*.h)
for f in src/engine/*.cpp; do
  taken[${f#src/}]=1
  sources+=("${f#src/}")
  queue+=("$f")
done
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while IFS= read -r include; do
    if [ -f "src/$include" ] && [ -z "${taken[$include]:-}" ]; then
      taken[$include]=1
      queue+=("src/$include")
      source=${include%.h}.cpp
      if [ -f "src/$source" ] && [ -z "${taken[$source]:-}" ] && [[ $excluded != *" $source "* ]]; then
        taken[$source]=1
        sources+=("$source")
        queue+=("src/$source")
      fi
    fi
  done < <(sed -n 's/^#include "\([^"]*\.h\)".*/\1/p' "$file")
done
for f in "${!taken[@]}"; do
  mkdir -p "$stage/src/engine/$(dirname "$f")"
  cp "src/$f" "$stage/src/engine/$f"
done
mapfile -t objects < <(printf 'engine/%s\n' "${sources[@]}" | sed 's/\.cpp$/.o/' | sort)
{
  printf 'ENGINE_OBJECTS ='
  printf ' \\\n  %s' "${objects[@]}"
  printf '\n'
} >"$stage/src/engine-objects"
sed -i -e "/^ENGINE_OBJECTS = generated$/{r $stage/src/engine-objects" -e 'd}' "$stage/src/Makevars"
rm "$stage/src/engine-objects"
grep -q '^ENGINE_OBJECTS = generated$' "$stage/src/Makevars" && {
  echo "r-package.sh: the object list did not go into src/Makevars" >&2
  exit 1
}

version=$(sed -n 's/^project(pctdiff VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sed -i "s/^Version: .*/Version: $version/" "$stage/DESCRIPTION"
# The version that a plot file names as its maker.
sed -i "s/^PCTDIFF_VERSION = generated$/PCTDIFF_VERSION = $version/" "$stage/src/Makevars"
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

# After a failed installation: the engine's routines that the shared
# object needs and no listed source defines.
explain_undefined() {
  local symbols
  symbols=$(grep -oh 'undefined symbol: [^ ]*' "$@" 2>/dev/null | sed 's/undefined symbol: //' |
    sort -u || true)
  [ -n "$symbols" ] || return 0
  echo "r-package.sh: the shared object needs routines that no source it compiles" \
    "defines (a source beside no included header, or a file left out):" >&2
  printf '%s\n' "$symbols" | c++filt | sed 's/^/  /' >&2
}

# The objects from outside src/engine in FOLDER (the compiled src/ of the
# package) that nothing the package's own objects reach uses: reached are
# the package's objects, and every object that defines a symbol a reached
# object uses. The engine's own objects are compiled as a whole folder,
# used or not.
unused_engine_objects() {
  local folder=$1
  (cd "$folder" && nm -A -g ./*.o engine/*/*.o) | awk '
    {
      split($1, parts, ":"); object = parts[1]; sub(/^\.\//, "", object)
      objects[object] = 1
      if ($2 == "U") { uses[object] = uses[object] " " $3 }
      else if (NF == 3 && $2 != "w" && $2 != "v") { defined[$3] = defined[$3] " " object }
    }
    END {
      count = 0
      for (object in objects) if (object !~ /^engine\//) { reached[object] = 1; queue[++count] = object }
      for (i = 1; i <= count; ++i) {
        n = split(uses[queue[i]], symbols, " ")
        for (s = 1; s <= n; ++s) {
          m = split(defined[symbols[s]], definers, " ")
          for (d = 1; d <= m; ++d) {
            if (!(definers[d] in reached)) { reached[definers[d]] = 1; queue[++count] = definers[d] }
          }
        }
      }
      for (object in objects) if (!(object in reached) && object !~ /^engine\/engine\//) print object
    }' | sort
}

case "$command" in
  build)
    echo "$tarball"
    ;;
  install)
    library=${1:-$(Rscript -e 'cat(Sys.getenv("R_LIBS_USER"))')}
    mkdir -p "$library"
    log=$out/install.log
    if ! R CMD INSTALL --strip --library="$library" "$tarball" 2>&1 | tee "$log"; then
      explain_undefined "$log"
      echo "r-package.sh: R CMD INSTALL failed" >&2
      exit 1
    fi
    ;;
  check)
    log=$out/check.log
    makevars=$out/Makevars-check
    # Read after R's own flags, which it keeps but for -g.
    echo 'CXX20FLAGS := $(filter-out -g,$(CXX20FLAGS))' >"$makevars"
    if ! (cd "$out" && R_MAKEVARS_USER=$makevars R CMD check --no-manual \
      --install-args=--strip "$tarball") >"$log" 2>&1; then
      cat "$log"
      explain_undefined "$log" "$out"/pctdiff.Rcheck/00install.out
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
    unused=$(unused_engine_objects "$out/pctdiff.Rcheck/00_pkg_src/pctdiff/src")
    if [ -n "$unused" ]; then
      echo "r-package.sh: the package compiles sources from outside src/engine that nothing" \
        "it calls uses; include their headers no more, or leave them out:" >&2
      printf '  %s\n' $unused >&2
      exit 1
    fi
    # What is not plain OK: the notes, and the tests that were skipped.
    grep -vE '^\* (checking .* OK|using|this is package|package encoding)' "$log" || true
    skipped=$(grep -h '^• ' "$out"/pctdiff.Rcheck/tests/testthat.Rout 2>/dev/null || true)
    [ -z "$skipped" ] || printf 'R tests skipped:\n%s\n' "$skipped"
    ;;
esac
