#!/usr/bin/env bash
# Memory checks of the program in its own RelWithDebInfo build without
# sanitizers (build-valgrind/):
#  1. the end-to-end suite under valgrind memcheck, every pctdiff run it
#     starts included (children are traced; a memcheck error or a definite
#     or indirect leak makes that run exit with status 99, which fails its
#     test);
#  2. a whole session on each reference data set (tests/data/reference/)
#     with its queries from queries.txt, under memcheck;
#  3. the peak resident memory of a whole run on limit2000.txt without
#     valgrind, which must stay under 16 MB.
# Memory is shown in MB of 1024 kB, the kB that GNU time reports.
#
#   scripts/valgrind.sh [--no-e2e]
#
# The Debian packages it needs (valgrind and time besides those of the
# build) are installed by scripts/install-deps.sh --valgrind, run here.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
reference=$root/tests/data/reference
rss_limit_mb=16
rss_limit_kb=$((rss_limit_mb * 1024))

run_e2e=1
[ "${1:-}" = "--no-e2e" ] && run_e2e=0

scripts/install-deps.sh --valgrind
for tool in valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "valgrind.sh: $tool is not installed (scripts/install-deps.sh --valgrind as root installs it)" >&2; exit 1; }
done

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPCTDIFF_SANITIZE=OFF \
  -DPCTDIFF_TESTS=ON -DPCTDIFF_BENCH=OFF >/dev/null
cmake --build build-valgrind -j "$jobs" --target pctdiff e2e_tests >/dev/null
program=$root/build-valgrind/pctdiff

memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
          --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect
          --track-origins=yes --quiet --suppressions="$root/tests/valgrind-suppressions.txt")
logs=$root/build-valgrind/valgrind-logs
rm -rf "$logs"
mkdir -p "$logs"
status=0

# The run that is refused its grid storage relies on operator new throwing,
# which memcheck's allocator cannot do (it aborts instead).
not_under_valgrind=MendedFaults.GridStorageThatCannotBeObtainedEndsTheRunWithAClearLine

if [ $run_e2e -eq 1 ]; then
  echo "== end-to-end suite under memcheck (all but $not_under_valgrind)"
  if "${memcheck[@]}" --trace-children=yes --log-file="$logs/e2e.%p.log" \
       build-valgrind/tests/e2e_tests --gtest_brief=1 --gtest_filter="-$not_under_valgrind" \
       >"$logs/e2e.out" 2>&1; then
    echo "   clean: $(grep -o '[0-9]* tests from [0-9]* test suites ran' "$logs/e2e.out"), $(ls "$logs"/e2e.*.log | wc -l) processes checked"
  else
    echo "   FAILED: see $logs/e2e.out and $logs/e2e.*.log"
    status=1
  fi
fi

# The answers of a whole session on data set NAME: the sizes, then every
# query of queries.txt, the refused ones first (they ask again without the
# repeat question), the answered ones followed by 1 to the repeat question
# except the last, followed by 0. A set whose queries are all refused closes
# with a query at p = 0.02 under the first query's covariates.
session_answers() {
  local name=$1
  awk -v key=nobs1 '$1 == key {print $2}' "$reference/$name.ref" | tr '\n' ' '
  awk -v key=nobs2 '$1 == key {print $2}' "$reference/$name.ref"
  awk -v key=nef '$1 == key {print $2}' "$reference/$name.ref"
  awk -F'|' -v name="$name" '
    { gsub(/ /, "", $1) }
    $1 == name {
      z = $2; gsub(/,/, " ", z); p = $3; gsub(/ /, "", p)
      if (first == "") first = z
      if ($4 ~ /REFUSED/) refused = refused z "\n" p "\n"
      else answered[++n] = z "\n" p "\n"
    }
    END {
      printf "%s", refused
      for (i = 1; i <= n; ++i) printf "%s%d\n", answered[i], (i < n ? 1 : 0)
      if (n == 0) printf "%s\n0.02\n0\n", first
    }' "$reference/queries.txt"
}

echo "== reference sessions under memcheck"
for data in "$reference"/*.txt; do
  name=$(basename "$data" .txt)
  [ -f "$reference/$name.ref" ] || continue
  session_answers "$name" >"$logs/$name.answers"
  set +e
  "${memcheck[@]}" --log-file="$logs/$name.memcheck.log" "$program" "$data" \
    <"$logs/$name.answers" >"$logs/$name.out" 2>&1
  rc=$?
  set -e
  if [ $rc -eq 0 ] && ! grep -q "pctdiff: input error" "$logs/$name.out"; then
    echo "   $name: clean"
  else
    echo "   $name: FAILED (status $rc), see $logs/$name.memcheck.log and $logs/$name.out"
    status=1
  fi
done

echo "== peak resident memory, whole run on limit2000.txt"
session_answers limit2000 >"$logs/limit2000.answers"
/usr/bin/time -v "$program" "$reference/limit2000.txt" <"$logs/limit2000.answers" \
  >"$logs/limit2000.rss.out" 2>"$logs/limit2000.time"
peak_kb=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$logs/limit2000.time")
elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$logs/limit2000.time")
peak_mb=$(awk -v kb="$peak_kb" 'BEGIN {printf "%.1f", kb / 1024}')
if [ "$peak_kb" -lt "$rss_limit_kb" ]; then
  echo "   peak RSS ${peak_mb} MB (limit ${rss_limit_mb} MB), wall time $elapsed"
else
  echo "   peak RSS ${peak_mb} MB EXCEEDS the limit of ${rss_limit_mb} MB"
  status=1
fi
exit $status
