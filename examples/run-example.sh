#!/bin/sh
# Runs pctdiff on the bundled Veterans' Administration lung cancer sample
# (69 + 68 patients by treatment; covariates karnofsky score, months from
# diagnosis, age, prior therapy) with the scripted answers of
# veteran.answers: two queries, then the end of the session.
#
# usage: examples/run-example.sh [PATH_TO_PCTDIFF]   (default: build/pctdiff)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-"$here/../build/pctdiff"}
if [ ! -x "$program" ]; then
  echo "run-example.sh: $program not found; build the project first" >&2
  exit 1
fi
exec "$program" "$here/veteran.txt" < "$here/veteran.answers"
