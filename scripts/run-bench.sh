#!/usr/bin/env bash
# Runs every benchmark program of a Release build, then prints the table of
# the figures: each benchmark's kit figure beside its bare baseline measured
# in the same run, their ratio and its goal where the kit has one.
set -euo pipefail
bin=${1:?bin folder}
shopt -s nullglob
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for b in "$bin"/bench_*; do
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" --benchmark_min_time=0.2 | tee -a "$results"
done
echo
echo "== Kit beside its bare baseline (medians of the samples of one run)"
awk '
  /^[A-Za-z_].* kit / {
    label = substr($0, index($0, " kit ") + 1)
    n = split(label, part, / \| /)
    for (i = 1; i <= 4 && i <= n; ++i) sub(/^[a-z]+ /, "", part[i])
    name = $1
    sub(/\/iterations:[0-9]+/, "", name)
    sub(/\/real_time$/, "", name)
    printf "%-36s %-22s %-22s %-7s %-9s %s\n", name, part[1], part[2], part[3], (n > 3 ? part[4] : "-"), (n > 4 ? part[5] : "")
  }
  BEGIN { printf "%-36s %-22s %-22s %-7s %-9s %s\n", "benchmark", "kit", "bare", "ratio", "goal", "" }
' "$results"
