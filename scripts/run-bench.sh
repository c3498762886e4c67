#!/usr/bin/env bash
# Runs every benchmark program of a Release build.
set -euo pipefail
bin=${1:?bin folder}
shopt -s nullglob
for b in "$bin"/bench_*; do
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" --benchmark_min_time=0.2
done
