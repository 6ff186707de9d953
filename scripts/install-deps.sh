#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are
# missing and we are root. Without root it only reports what is missing.
#
#   scripts/install-deps.sh [--valgrind]
#
#   --valgrind  also the packages of scripts/valgrind.sh (valgrind, time)
#
# The package manager's output goes to a log file (PCTDIFF_DEPS_LOG, default
# /tmp/pctdiff-install-deps.log); one line on standard error says what was
# installed, and nothing is printed when nothing was missing.
set -euo pipefail
# Build, tests and benchmarks, the front end's libraries (CLI11, JSON, CSV,
# cairo with its font); two viewers' renderers, rsvg-convert and pdftoppm,
# through which the plot tests look at SVG and PDF pages as a reader sees
# them; clang-format and clang-tidy for the checks of scripts/test.sh; R
# with what the R package (r/) builds on (Rcpp, survival) and what its tests
# use (testthat, jsonlite); Python with what the Python package (python/)
# builds on (its headers, pybind11) and what it and its tests use (pandas,
# numpy, pytest); zlib for the studies read from .gz files.
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
          libcli11-dev nlohmann-json3-dev libcsv-dev zlib1g-dev pkg-config libcairo2-dev fonts-dejavu-core
          librsvg2-bin poppler-utils clang-format clang-tidy
          r-base-dev r-cran-rcpp r-cran-survival r-cran-testthat r-cran-jsonlite
          python3-dev pybind11-dev python3-pybind11 python3-pandas python3-numpy python3-pytest)
case "${1:-}" in
  --valgrind) packages+=(valgrind time) ;;
  "") ;;
  *) sed -n '2,11p' "$0" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
  exit 1
fi
log=${PCTDIFF_DEPS_LOG:-/tmp/pctdiff-install-deps.log}
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
     >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "install-deps.sh: installing ${missing[*]} failed; the whole output is in $log" >&2
  exit 1
fi
echo "install-deps.sh: installed ${missing[*]} (package manager output in $log)" >&2
