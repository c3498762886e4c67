#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly on its
# seed corpus. Skipped (with a note) when clang is absent.
set -euo pipefail
seconds=${1:-10}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if ! command -v clang++ >/dev/null; then
  echo "run-fuzz: clang++ not found, fuzzing skipped"
  exit 0
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
shopt -s nullglob
for target in build/fuzz/bin/fuzz_*; do
  name=$(basename "$target")
  corpus="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  seeds=()
  [ -d "$corpus" ] && seeds=("$corpus")
  echo "run-fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1 || {
    tail -n 60 "$work/log"; echo "run-fuzz: $name found a fault (artifacts in $work)"; exit 1; }
  rm -rf "$work"
done
