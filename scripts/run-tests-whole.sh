#!/usr/bin/env bash
# Runs every test executable of a build folder whole, each in one process
# (ctest runs each test in a process of its own, so a test that leans on
# state another test left behind passes there and fails here). The
# executables run side by side, at most JOBS at once, each with the build's
# scratch folder as ctest gives it; a failing one's output is printed whole.
#
#   scripts/run-tests-whole.sh [build folder] [jobs]   (default: build, nproc)
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
shopt -s nullglob
# The executables only (CTest keeps its lists of each beside it).
binaries=()
for file in "$build"/tests/tests_*; do
  [[ -f "$file" && -x "$file" && "$(basename "$file")" =~ ^tests_[a-z0-9_]+$ ]] && binaries+=("$file")
done
if [ ${#binaries[@]} -eq 0 ]; then
  echo "test-whole: no test executables in $build/tests" >&2
  exit 2
fi
export TEST_TMPDIR="$(cd "$build" && pwd)/test-tmp/"
mkdir -p "$TEST_TMPDIR"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Runs one executable; its output goes to <name>.log, its status to <name>.rc.
run_one() {
  local binary="$1" name
  name=$(basename "$binary")
  local rc=0
  "$binary" --gtest_brief=1 >"$logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$logs/$name.rc"
  if [ "$rc" -eq 0 ]; then
    echo "test-whole: passed $name"
  else
    echo "test-whole: FAILED $name (status $rc)"
  fi
}

running=0
for binary in "${binaries[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$binary" &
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
if [ "$count" -ne ${#binaries[@]} ]; then
  echo "test-whole: $count of ${#binaries[@]} executables reported a status" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "test-whole: ${#failed[@]} executable(s) failed: ${failed[*]}" >&2
  exit 1
fi
echo "test-whole: all $count executables passed whole"
