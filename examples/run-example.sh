#!/bin/sh
# Runs pctdiff on the bundled ovarian cancer sample (13 + 13 patients, two
# covariates: age and ECOG performance status) with the scripted answers of
# ovarian.answers: two queries, then the end of the session.
#
# usage: examples/run-example.sh [PATH_TO_PCTDIFF]   (default: build/pctdiff)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-"$here/../build/pctdiff"}
if [ ! -x "$program" ]; then
  echo "run-example.sh: $program not found; build the project first" >&2
  exit 1
fi
exec "$program" "$here/ovarian.txt" < "$here/ovarian.answers"
