#!/usr/bin/env bash
# Runs every libFuzzer target of a build folder for a short while, each with
# its seed corpus from tests/fuzz/corpus/<name> when there is one. The
# targets run side by side, at most JOBS at once (each fuzzer is one
# thread); a failing target's output is printed whole.
#
#   scripts/run-fuzzers.sh [build folder] [jobs]   (default: build-fuzz, nproc)
#   FUZZ_SECONDS: how long each target runs (default 20)
set -euo pipefail
build=${1:-build-fuzz}
jobs=${2:-$(nproc)}
seconds=${FUZZ_SECONDS:-20}
shopt -s nullglob
targets=()
for f in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$f" ] && targets+=("$f")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in $build/tests/fuzz" >&2
  exit 2
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Runs one target in a corpus folder of its own; its output goes to
# <name>.log, its status to <name>.rc.
run_one() {
  local target="$1" name work rc=0
  name=$(basename "$target")
  name=${name#fuzz_}
  work="$logs/$name.corpus"
  mkdir -p "$work"
  local seeds="tests/fuzz/corpus/$name"
  local corpora=("$work")
  [ -d "$seeds" ] && corpora+=("$seeds")
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "${corpora[@]}" >"$logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$logs/$name.rc"
  rm -rf "$work"
  if [ "$rc" -eq 0 ]; then
    echo "fuzz: $name ran ${seconds}s clean"
  else
    echo "fuzz: $name FAILED (status $rc)"
  fi
}

running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$target" &
  running=$((running + 1))
done
wait

failed=()
count=0
for rcfile in "$logs"/*.rc; do
  count=$((count + 1))
  name=$(basename "$rcfile" .rc)
  if [ "$(cat "$rcfile")" != 0 ]; then
    failed+=("$name")
    echo "== $name"
    cat "$logs/$name.log"
  fi
done
if [ "$count" -ne ${#targets[@]} ]; then
  echo "fuzz: $count of ${#targets[@]} targets reported a status" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} target(s) failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all $count targets ran clean"
