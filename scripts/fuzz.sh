#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, address + undefined-behaviour
# sanitizers) in build-fuzz/ and runs each of them.
#
#   scripts/fuzz.sh [-r RUNS] [-t SECONDS] [-j JOBS] [TARGET...]
#
#   -r RUNS     executions per fuzzing job (default 20000; 0 only replays
#               the kept inputs)
#   -t SECONDS  stop each target after this many seconds (default: no limit)
#   -j JOBS     parallel fuzzing jobs per target (default 1); each job runs
#               RUNS executions
#   TARGET      error_stack, format, console_reader, data_file, csv_reader
#               (default all)
#
# Every target first replays its kept inputs (fuzz/corpus/<t>/ and
# fuzz/regressions/<t>/), then fuzzes, growing build-fuzz/corpus/<t>/. A
# crash, leak, hang or sanitizer report leaves the input in
# build-fuzz/artifacts/<t>/ and makes the script fail; copy it into
# fuzz/regressions/<t>/ so that the test suites replay it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=20000
seconds=0
jobs=1
while getopts "r:t:j:" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,20p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(error_stack format console_reader data_file csv_reader)

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is not installed (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPCTDIFF_FUZZ=ON -DPCTDIFF_TESTS=OFF -DPCTDIFF_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" \
  --target "${targets[@]/#/fuzz_}" >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for t in "${targets[@]}"; do
  program=$root/build-fuzz/fuzz/fuzz_$t
  work=$root/build-fuzz/corpus/$t
  artifacts=$root/build-fuzz/artifacts/$t
  logs=$root/build-fuzz/logs/$t
  mkdir -p "$work" "$artifacts" "$logs"
  kept=("$root/fuzz/corpus/$t" "$root/fuzz/regressions/$t")
  common=(-max_len=4096 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/")

  echo "== $t: replaying kept inputs"
  if ! "$program" "${common[@]}" -runs=0 "${kept[@]}" >"$logs/replay.log" 2>&1; then
    echo "   FAILED on a kept input, see $logs/replay.log"
    status=1
    continue
  fi
  [ "$runs" -gt 0 ] || continue

  limit=()
  [ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  rm -f "$logs"/fuzz*.log
  echo "== $t: fuzzing, $jobs job(s) x $runs runs${limit:+, at most $seconds s}"
  if (cd "$logs" && "$program" "${common[@]}" "${limit[@]}" "${parallel[@]}" -runs="$runs" \
        -print_final_stats=1 \
        "$work" "${kept[@]}" >"$logs/fuzz.log" 2>&1); then
    total=0
    # Each job's statistics are in its own log; a single run writes fuzz.log.
    shopt -s nullglob
    job_logs=("$logs"/fuzz-*.log)
    shopt -u nullglob
    [ ${#job_logs[@]} -gt 0 ] || job_logs=("$logs/fuzz.log")
    for log in "${job_logs[@]}"; do
      [ -f "$log" ] || continue
      n=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{s+=$2} END {print s+0}')
      total=$((total + n))
    done
    echo "   clean: $total executions"
  else
    echo "   FAILED: see $logs/ and the inputs in $artifacts/"
    status=1
  fi
done
exit $status
