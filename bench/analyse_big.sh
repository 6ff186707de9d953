#!/usr/bin/env bash
# Times `pctdiff analyse` on a simulated study of ROWS rows (default 10^6;
# 10^7 for the large run; 3 covariates, one profile at 3 levels), plain and
# gzip-compressed, and R's fread + coxph + survfit + quantile pipeline
# (bench/analyse_peer_fread.R) on the same file, side by side. The study is
# generated here into a temporary file, never committed; CI does not run
# this. Needs the benchmark build:
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPCTDIFF_BENCH=ON && cmake --build build -j 3
#   bench/analyse_big.sh [ROWS]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
file=$(mktemp --suffix=.csv)
trap 'rm -f "$file" "$file.gz"' EXIT
build/bench/make_study "$rows" > "$file"
gzip -k -1 "$file"
echo "study: $rows rows ($(du -h "$file" | cut -f1), $(du -h "$file.gz" | cut -f1) as .gz)"
options=(--time time --status status --group arm --covariates x1,x2,x3 --p 0.25,0.5,0.75 --quiet)
for input in "$file" "$file.gz"; do
  /usr/bin/time -f "pctdiff analyse ${input##*.}: %e s, peak %M kB" build/pctdiff analyse \
    "$input" "${options[@]}" >/dev/null
done
if command -v Rscript >/dev/null && Rscript -e 'library(survival); library(data.table)' \
  >/dev/null 2>&1; then
  /usr/bin/time -f "peer (R fread + survival): %e s, peak %M kB" \
    Rscript bench/analyse_peer_fread.R "$file" | grep elapsed
fi
