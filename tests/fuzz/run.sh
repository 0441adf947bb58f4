#!/usr/bin/env bash
# Runs the fuzz targets of a build: each first on its seed corpus, then for SECONDS of
# fuzzing (0: the corpus only), up to JOBS at a time. A crash, leak or time-out fails the
# run and leaves the input beside the target (fuzz_NAME-crash-..., -leak-..., -timeout-...).
#   tests/fuzz/run.sh BUILD_DIR [SECONDS] [JOBS]
set -uo pipefail
build=${1:?usage: run.sh BUILD_DIR [SECONDS] [JOBS]}
seconds=${2:-30}
jobs=${3:-$(nproc)}
src=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$build/tests/fuzz" && pwd) || exit 1

run_one() {
  local target=$1 name=${1#fuzz_}
  local work="$bin/corpus-$name"  # what the fuzzer finds stays in the build, never in the seeds
  mkdir -p "$work"
  local opts=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              "-artifact_prefix=$bin/$target-")
  if [ "$seconds" -gt 0 ]; then
    opts+=("-max_total_time=$seconds" "$work")
  else
    opts+=(-runs=0)
  fi
  if "$bin/$target" "${opts[@]}" "$src/corpus/$name" >"$bin/$target.log" 2>&1; then
    echo "fuzz $name: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$bin/$target.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $name: FAILED; the input is beside the target:"
    ls "$bin/$target"-* 2>/dev/null | sed 's/^/  /'
    tail -n 40 "$bin/$target.log" | sed 's/^/  | /'
    echo "  rerun: $bin/$target INPUT"
    return 1
  fi
}

targets=()
for t in "$bin"/fuzz_*; do
  [ -x "$t" ] && [ -f "$t" ] && targets+=("$(basename "$t")")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $bin" >&2; exit 1; }
rm -f "$bin"/fuzz_*-crash-* "$bin"/fuzz_*-leak-* "$bin"/fuzz_*-timeout-* "$bin"/fuzz_*-oom-*

status=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
