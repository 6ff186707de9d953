#!/usr/bin/env bash
# Builds pctdiff (Release, in build/) and runs it on the bundled example with
# scripted answers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$jobs" --target pctdiff > /dev/null
exec examples/run-example.sh build/pctdiff
