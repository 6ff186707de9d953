#!/bin/sh
# The bootstrap of the calibrated intervals (B = 1000, one query) on the
# 200-row study, by pctdiff on one thread and by R's survival package
# (bench/bootstrap_peer.R), one after the other, with the ratio of the
# times. Needs a build with -DPCTDIFF_BENCH=ON in BUILD (default: build).
#
#   bench/bootstrap_side_by_side.sh [BUILD]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
study="$here/data/study200.txt"

ours=$("$build/bench/calibration_bench" --benchmark_filter='study200/threads:1/' \
  --benchmark_format=csv 2>/dev/null | awk -F, '/study200/ { print $3 }')
echo "pctdiff: 1000 bootstrap replicates of study200.txt on 1 thread in $ours ms"
peer=$(Rscript "$here/bootstrap_peer.R" "$study" 1000 0.5)
echo "$peer"
seconds=$(echo "$peer" | sed -n 's/.* in \([0-9.]*\) s .*/\1/p')
awk -v ours="$ours" -v peer="$seconds" \
  'BEGIN { printf "R survival takes %.0f times as long as pctdiff on one thread\n", 1000 * peer / ours }'
