#!/usr/bin/env bash
# Draws the README's example plots with `pctdiff analyse` itself, on the
# bundled veteran study (examples/veteran.csv): the page of the median
# query at the mean covariates (examples/veteran-plot.png), the same page
# as a figure of one journal column, 3.5 by 3 inches at 150 pixels per
# inch (examples/veteran-journal.png), and the summary of the levels 0.1
# to 0.9 at the mean covariates (examples/veteran-summary.png). Builds
# pctdiff (Release, in build/) first.
#
#   scripts/example-plots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target pctdiff >/dev/null

study=(examples/veteran.csv --time time --status status --group trt
       --covariates karno,diagtime,age,prior --event-value 2)
# Runs analyse quietly; its messages are shown when it fails.
analyse() {
  local messages
  if ! messages=$(build/pctdiff analyse "${study[@]}" "$@" 2>&1 >/dev/null); then
    echo "$messages" >&2
    exit 1
  fi
}
analyse --plot examples/veteran-plot.png
analyse --plot examples/veteran-journal.png --plot-size 3.5x3 --plot-dpi 150 --plot-panels curves \
  --group-names standard=Standard,test=Test --time-label "days since randomization"

# The summary is the last page of a run over the levels; the query pages
# before it are not kept.
pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
analyse --p 0.1:0.9:0.05 --plot "$pages/levels.png"
last=$(cd "$pages" && ls levels-*.png | sort -t- -k2 -n | tail -n 1)
cp "$pages/$last" examples/veteran-summary.png
echo "example-plots.sh: wrote examples/veteran-plot.png, examples/veteran-journal.png and" \
  "examples/veteran-summary.png" >&2
