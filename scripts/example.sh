#!/usr/bin/env bash
# Builds pctdiff (Release, in build/) and runs it on the bundled veteran
# study: first `pctdiff analyse` on examples/veteran.csv (the README's first
# example), then the console dialogue on examples/veteran.txt with the
# scripted answers of examples/veteran.answers (examples/run-example.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$jobs" --target pctdiff > /dev/null
build/pctdiff analyse examples/veteran.csv --time time --status status --group trt \
  --covariates karno,diagtime,age,prior --event-value 2 --p 0.5 --at mean --at karno=80
echo
echo "The console dialogue on the same study (examples/run-example.sh):"
echo
exec examples/run-example.sh build/pctdiff
