#!/usr/bin/env bash
# Builds the Python package pctdiff (python/) with the engine's libraries,
# and installs or tests it.
#
#   scripts/python-package.sh install [DIR]  built and installed into DIR
#                                            (default: the user's site-packages,
#                                            python3 -m site --user-site)
#   scripts/python-package.sh test           built, installed into
#                                            build/python-package/site, and
#                                            its tests run by pytest
#
# The package is its Python files (python/pctdiff/*.py) and one compiled
# module, pctdiff._core, built by CMake with pybind11's CMake files from the
# same sources and libraries as the program (compiled here as
# position-independent code, in build/python-package/cmake), against
# Debian's python3 (PYTHON names another interpreter). Nothing is
# downloaded: installing is a copy of the package folder into DIR, which
# needs no pip and is not refused by Debian's rule against pip installing
# into the system's Python (PEP 668). The tests compare the package's
# results with those of the program built beside it (PCTDIFF_BINARY names
# another). The build takes at most PCTDIFF_JOBS processors (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  sed -n '2,9p' "$0" >&2
  exit 2
}
[ $# -ge 1 ] || usage
command=$1
shift
case "$command" in
  test) [ $# -eq 0 ] || usage ;;
  install) [ $# -le 1 ] || usage ;;
  *) usage ;;
esac

python=${PYTHON:-}
if [ -z "$python" ]; then
  if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; else python=$(command -v python3 || true); fi
fi
[ -n "$python" ] || {
  echo "python-package.sh: python3 is not installed (scripts/install-deps.sh as root installs it)" >&2
  exit 1
}
"$python" -c 'import pybind11' 2>/dev/null || {
  echo "python-package.sh: $python has no pybind11 (scripts/install-deps.sh as root installs python3-pybind11)" >&2
  exit 1
}

out=$root/build/python-package
mkdir -p "$out"
jobs=${PCTDIFF_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release -DPCTDIFF_TESTS=OFF -DPCTDIFF_PYTHON=ON \
  -DPYTHON_EXECUTABLE="$python" -Dpybind11_DIR="$("$python" -c 'import pybind11; print(pybind11.get_cmake_dir())')" \
  >"$out/configure.log" 2>&1 || { cat "$out/configure.log" >&2; exit 1; }
targets=(_core)
[ "$command" = test ] && [ -z "${PCTDIFF_BINARY:-}" ] && targets+=(pctdiff pctdiff-analyse)
cmake --build "$out/cmake" -j "$jobs" --target "${targets[@]}"
module=$(find "$out/cmake/python" -maxdepth 1 -name '_core*.so' | head -n 1)
[ -n "$module" ] || { echo "python-package.sh: the module was not built" >&2; exit 1; }

# Copies the package into $1/pctdiff, in place of what was there.
install_into() {
  local dir=$1
  mkdir -p "$dir"
  rm -rf "$dir/pctdiff.new"
  mkdir "$dir/pctdiff.new"
  cp python/pctdiff/*.py "$dir/pctdiff.new/"
  cp "$module" "$dir/pctdiff.new/"
  strip --strip-debug "$dir/pctdiff.new/$(basename "$module")" 2>/dev/null || true
  rm -rf "$dir/pctdiff"
  mv "$dir/pctdiff.new" "$dir/pctdiff"
}

case "$command" in
  install)
    dir=${1:-$("$python" -m site --user-site)}
    install_into "$dir"
    echo "python-package.sh: pctdiff installed into $dir" >&2
    ;;
  test)
    install_into "$out/site"
    PYTHONPATH="$out/site" PCTDIFF_BINARY="${PCTDIFF_BINARY:-$out/cmake/pctdiff}" \
      PCTDIFF_EXAMPLES="$root/examples" PCTDIFF_README="$root/README.md" \
      "$python" -m pytest -q -p no:cacheprovider python/tests
    ;;
esac
