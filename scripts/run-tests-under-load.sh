#!/usr/bin/env bash
# Runs the CTest stage of `make test` (the ci preset's tests, built already)
# beside a CPU load of twice the machine's cores: busy processes at this
# shell's priority, ended on exit whatever happens. A test whose verdict
# depends on the machine's speed shows here. JOBS (default: the number of
# cores) is CTest's -j; further arguments go to ctest (-R, -L, ...). Prints
# the wall time and exits with CTest's status.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cores=$(nproc)
busy=()
stop_load() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_load EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for ((i = 0; i < 2 * cores; ++i)); do
  (while :; do :; done) &
  busy+=("$!")
done
echo "run-tests-under-load: ${#busy[@]} busy processes beside ctest -j ${JOBS:-$cores}"
start=$(date +%s)
status=0
ctest --preset ci -j "${JOBS:-$cores}" "$@" || status=$?
stop_load
echo "run-tests-under-load: ctest exited with $status after $(($(date +%s) - start)) s of wall time"
exit "$status"
