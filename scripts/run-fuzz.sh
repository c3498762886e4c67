#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for the given
# seconds (default 2) on its seed corpus, the given number of targets at a
# time (default 1; one core each), then prints every target's executions,
# executions per second and edges covered (by the seeds, and at the end).
# FUZZ_TARGETS (stems such as "hov ini") runs only those targets; FUZZ_OUT
# keeps each target's corpus and log in $FUZZ_OUT/<target>/.
# Skipped (with a note) when clang is absent.
set -euo pipefail
seconds=${1:-2}
jobs=${2:-1}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if ! command -v clang++ >/dev/null; then
  echo "run-fuzz: clang++ not found, fuzzing skipped"
  exit 0
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
# A smaller quarantine than ASan's 256 MB (as ClusterFuzz runs its fuzzers):
# freed memory is still poisoned long enough to catch a use after free, and
# the allocator stops cycling through a quarter of a gigabyte per target.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
# Leaks inside system libraries (fonts, GL drivers) are not the kit's.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp:print_suppressions=0}
shopt -s nullglob
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# Runs one target; its row of the table goes to $results/<name>, its
# artifacts, corpus and log stay in a folder named on failure.
run_target() {
  local target=$1 name corpus work
  name=$(basename "$target")
  corpus="fuzz/corpus/${name#fuzz_}"
  if [ -n "${FUZZ_OUT:-}" ]; then
    work="$FUZZ_OUT/$name"; rm -rf "$work"; mkdir -p "$work"
  else
    work=$(mktemp -d)
  fi
  mkdir "$work/corpus"
  local seeds=()
  [ -d "$corpus" ] && seeds=("$corpus")
  # The target's own options (its -max_len), from its CMake fragment.
  local options=()
  [ -f "build/fuzz/fuzz-options/$name" ] && read -r -a options <"build/fuzz/fuzz-options/$name"
  echo "run-fuzz: $name for ${seconds}s ${options[*]}"
  "$target" "${options[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/" "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1 || {
    tail -n 60 "$work/log"; echo "run-fuzz: $name found a fault (artifacts in $work)"; : >"$results/failed"; return 1; }
  local runs rate seeded edges
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/log")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$work/log")
  seeded=$(awk '/INITED cov:/ {for (i = 1; i < NF; i++) if ($i == "cov:") print $(i + 1)}' "$work/log" | tail -n 1)
  edges=$(awk '/ cov: / {for (i = 1; i < NF; i++) if ($i == "cov:") v = $(i + 1)} END {print v}' "$work/log")
  printf '%-22s %12s %10s %12s %8s\n' "$name" "$runs" "$rate" "$seeded" "$edges" >"$results/$name"
  [ -n "${FUZZ_OUT:-}" ] || rm -rf "$work"
}

targets=(build/fuzz/bin/fuzz_*)
if [ -n "${FUZZ_TARGETS:-}" ]; then
  targets=()
  for stem in $FUZZ_TARGETS; do
    [ -x "build/fuzz/bin/fuzz_$stem" ] || { echo "run-fuzz: no target fuzz_$stem"; exit 2; }
    targets+=("build/fuzz/bin/fuzz_$stem")
  done
fi
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$target" &
done
wait
[ ! -e "$results/failed" ] || exit 1
echo
printf '%-22s %12s %10s %12s %8s\n' "target (${seconds}s each)" "executions" "exec/s" "seed edges" "edges"
cat "$results"/*
