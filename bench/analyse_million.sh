#!/usr/bin/env bash
# Times `pctdiff analyse` on a simulated study of ROWS rows (default 10^6,
# 3 covariates, one profile at 3 levels) and, when R with the survival
# package is installed, the peer pipeline of bench/analyse_peer.R on the
# same file, side by side. Needs the benchmark build:
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPCTDIFF_BENCH=ON && cmake --build build -j
#   bench/analyse_million.sh [ROWS]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
file=$(mktemp --suffix=.csv)
trap 'rm -f "$file"' EXIT
build/bench/make_study "$rows" > "$file"
echo "study: $rows rows ($(du -h "$file" | cut -f1))"
/usr/bin/time -f "pctdiff analyse: %e s, peak %M kB" build/pctdiff analyse "$file" --time time \
  --status status --group arm --covariates x1,x2,x3 --p 0.25,0.5,0.75 >/dev/null
if command -v Rscript >/dev/null && Rscript -e 'library(survival)' >/dev/null 2>&1; then
  /usr/bin/time -f "peer (R survival): %e s, peak %M kB" Rscript bench/analyse_peer.R "$file" \
    | grep -E "^(read.csv|coxph|survfit and quantile|elapsed) "
fi
