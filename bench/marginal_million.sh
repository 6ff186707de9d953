#!/usr/bin/env bash
# Times the marginal answers of `pctdiff analyse` on a simulated study of
# ROWS rows (default 10^6, 3 covariates): `--at marginal --survival-at T
# --p 0.5`, each arm's standardized curve read at T and at its median with
# the interval of the difference; and, when R with survival, riskRegression
# and data.table is installed, bench/marginal_peer.R (fread, coxph and ate
# at T with standard errors) on the same file, side by side. Needs the
# benchmark build:
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPCTDIFF_BENCH=ON && cmake --build build -j
#   bench/marginal_million.sh [ROWS] [T]     (PCTDIFF_BUILD=DIR for another build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PCTDIFF_BUILD:-build}
rows=${1:-1000000}
time=${2:-100}
file=$(mktemp --suffix=.csv)
trap 'rm -f "$file"' EXIT
"$build"/bench/make_study "$rows" > "$file"
echo "study: $rows rows ($(du -h "$file" | cut -f1))"
/usr/bin/time -f "pctdiff analyse --at marginal: %e s, peak %M kB" "$build"/pctdiff analyse "$file" \
  --time time --status status --group arm --covariates x1,x2,x3 --at marginal \
  --survival-at "$time" --p 0.5 >/dev/null
if command -v Rscript >/dev/null &&
  Rscript -e 'library(survival); library(riskRegression); library(data.table)' >/dev/null 2>&1; then
  /usr/bin/time -f "peer (R fread + coxph + ate): %e s, peak %M kB" \
    Rscript bench/marginal_peer.R "$file" "$time" | grep elapsed
fi
