#!/usr/bin/env bash
# Checks the programs of bench/ in a build made with -DPCTDIFF_BENCH=ON
# (default build/): each Google Benchmark program runs every benchmark once,
# the timed scripts parse, and a short run of the coverage study gives a
# well-formed table whose figures are plausible, and the double engine's
# rows of the far-age scenarios (and of the marginal far-age-year) are
# those of their twins. Takes about twenty seconds.
#
#   scripts/bench-check.sh [BUILD_DIR]
#
# The short run is the scenario n50 (50 per group) with 400 replicates, all
# three methods and B = 200, on 2 threads. With 400 replicates a coverage's
# standard error is about 1 point at 95 %: the bands below are wide enough
# never to fail by chance, and a broken interval (one that misses a side, or
# limits that are not found) falls outside them. The figures of the
# README's table come from the full run (2000 replicates, B = 1000).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bench=$build/bench
[ -x "$bench/coverage" ] || {
  echo "bench-check.sh: $bench/coverage is missing (configure with -DPCTDIFF_BENCH=ON)" >&2
  exit 1
}

# Every benchmark once: the programs start, find their data and end cleanly.
for program in "$bench"/*_bench; do
  if ! "$program" --benchmark_min_time=0.001 >/dev/null 2>"$build/bench-check.err"; then
    echo "bench-check.sh: $program failed:" >&2
    cat "$build/bench-check.err" >&2
    exit 1
  fi
done
for script in bench/*.sh; do
  bash -n "$script"
done

table=$build/bench-check-coverage.csv
"$bench/coverage" --scenario n50 --replicates 400 --engine dialogue,double \
  --interval default,calibrated --bootstrap 200 --threads 2 --format csv >"$table" \
  2>"$build/bench-check.err"

# The CSV: its header, 4 queries x 3 methods, and per row the figures in
# their bands.
awk -F, '
  function fail(message) { printf "bench-check.sh: coverage, line %d: %s\n", NR, message > "/dev/stderr"; bad = 1 }
  function share(name) { v = $(col[name]); if (v == "" || v < 0 || v > 1) fail(name " = " v " is not a share") ; return v }
  NR == 1 {
    for (i = 1; i <= NF; ++i) col[$i] = i
    split("scenario query method replicates fitted coverage95 below_lower95 above_upper95 width95 intervals95 coverage90 below_lower90 above_upper90 width90 intervals90 median_crit95 median_crit90 left_out_share bootstrap_failed_share median_crit95_lower median_crit95_upper median_crit90_lower median_crit90_upper", needed, " ")
    for (k in needed) if (!(needed[k] in col)) fail("no column " needed[k])
    split("lower upper", sidesOf, " ")
    next
  }
  {
    ++rows
    if (NF != length(col)) fail(NF " fields under a header of " length(col))
    if ($(col["scenario"]) != "n50") fail("scenario " $(col["scenario"]))
    if ($(col["replicates"]) != 400) fail("replicates " $(col["replicates"]))
    if ($(col["fitted"]) != 400) fail("fitted " $(col["fitted"]))
    method = $(col["method"]); methods[method]++
    c95 = share("coverage95"); c90 = share("coverage90")
    sides95 = share("below_lower95") + share("above_upper95")
    sides90 = share("below_lower90") + share("above_upper90")
    if (c95 + sides95 < 0.999999 || c95 + sides95 > 1.000001) fail("95 % shares add up to " c95 + sides95)
    if (c90 + sides90 < 0.999999 || c90 + sides90 > 1.000001) fail("90 % shares add up to " c90 + sides90)
    # Bands: the calibrated interval near its level, the default ones
    # conservative (the README: 97 % to 99 % at 95 % for n50).
    low95 = method == "calibrated" ? 0.88 : 0.90; low90 = method == "calibrated" ? 0.82 : 0.85
    if (c95 < low95 || c95 > 1.0) fail(method " 95 % coverage " c95 " outside its band")
    if (c90 < low90 || c90 > 1.0) fail(method " 90 % coverage " c90 " outside its band")
    if (c90 > c95) fail(method " 90 % coverage above the 95 % coverage")
    w95 = $(col["width95"]); w90 = $(col["width90"])
    if (!(w90 > 0 && w95 >= w90 && w95 < 100)) fail(method " widths " w95 " and " w90)
    if ($(col["intervals95"]) < 390) fail(method " only " $(col["intervals95"]) " intervals at 95 %")
    if (method == "calibrated") {
      k95 = $(col["median_crit95"]); k90 = $(col["median_crit90"])
      if (!(k90 > 0.5 && k95 > k90 && k95 < 3.84)) fail("median critical values " k95 ", " k90)
      # The critical values of each limit: at 95 % above those at 90 %.
      for (side in sidesOf) {
        s95 = $(col["median_crit95_" sidesOf[side]]); s90 = $(col["median_crit90_" sidesOf[side]])
        if (!(s90 > 0.5 && s95 > s90 && s95 < 6)) fail("median critical values of the " sidesOf[side] " limits " s95 ", " s90)
      }
      if (share("left_out_share") > 0.05) fail("left out " $(col["left_out_share"]))
      if (share("bootstrap_failed_share") > 0) fail("bootstraps failed")
    } else if ($(col["median_crit95"]) != 0) {
      fail(method " has a median critical value")
    }
  }
  END {
    if (rows != 12) fail(rows " rows, not 4 queries x 3 methods")
    if (methods["dialogue"] != 4 || methods["double"] != 4 || methods["calibrated"] != 4) fail("methods per query")
    exit bad
  }' "$table"

# The README's "the covariates' origin matters to the dialogue's engine
# only": the double engine's rows of the far-age scenarios are those of
# their twins, the same counts and shares, critical values to 1e-4 and
# widths to 2e-3 relative (measured: 2e-6 and 5.5e-4, far-age-year's
# calibrated 90 % width; the others agree to 1e-7).
# The marginal twin (its percentiles by both intervals, its survival and
# restricted means by the default one: 8 rows) runs fewer replicates, its
# bootstrap being dearer.
twin_run() {
  "$bench/coverage" --scenario "$1" --replicates "$2" --engine double \
    --interval default,calibrated --bootstrap "$3" --threads 2 --format csv 2>/dev/null
}
for pair in far-age:n100:200:100:8 far-age-year:n100:200:100:8 far-age-n50:n50:200:100:8 \
  marginal-far-age-year:marginal-n100:100:50:8; do
  IFS=: read -r far twin replicates bootstrap expected <<<"$pair"
  twin_run "$far" "$replicates" "$bootstrap" >"$build/bench-check-far.csv"
  twin_run "$twin" "$replicates" "$bootstrap" >"$build/bench-check-twin.csv"
  awk -F, -v far="$far" -v twin="$twin" -v expected="$expected" '
    function fail(message) { printf "bench-check.sh: %s against %s, row %d: %s\n", far, twin, FNR, message > "/dev/stderr"; bad = 1 }
    FNR == 1 { for (i = 1; i <= NF; ++i) col[$i] = i; next }
    NR == FNR { for (i = 1; i <= NF; ++i) first[FNR, i] = $i; rows = FNR; next }
    {
      split("fitted coverage95 below_lower95 above_upper95 intervals95 coverage90 below_lower90 above_upper90 intervals90 refused_share estimates method", same, " ")
      for (k in same) if ($(col[same[k]]) != first[FNR, col[same[k]]]) fail(same[k] " " first[FNR, col[same[k]]] " against " $(col[same[k]]))
      split("width95:2e-3 width90:2e-3 median_crit95:1e-4 median_crit90:1e-4", near, " ")
      for (k in near) {
        split(near[k], named, ":")
        a = first[FNR, col[named[1]]]; b = $(col[named[1]]); d = a - b; if (d < 0) d = -d
        if (d > named[2] * (a < 0 ? -a : a)) fail(named[1] " " a " against " b)
      }
    }
    END { if (FNR != rows || rows != expected + 1) fail("rows " rows " and " FNR); exit bad }' \
    "$build/bench-check-far.csv" "$build/bench-check-twin.csv"
done

# The markdown table of the README: a header, a rule and one row per query,
# each with the same number of cells.
"$bench/coverage" --scenario n50 --replicates 40 --engine dialogue,double --interval default \
  --threads 2 --format markdown 2>/dev/null | awk -F'|' '
  /^\|/ { ++rows; if (cells == 0) cells = NF; else if (NF != cells) { print "bench-check.sh: markdown row " rows " has " NF - 2 " cells" > "/dev/stderr"; exit 1 } }
  END { if (rows != 6) { print "bench-check.sh: markdown table of " rows " lines, not 6" > "/dev/stderr"; exit 1 } }'

echo "bench: every benchmark ran; coverage of n50 (400 replicates) in its bands; far-age rows as their twins' (conditional and marginal)"
