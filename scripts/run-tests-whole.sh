#!/usr/bin/env bash
# Runs every test executable of a build folder whole, each in one process
# (ctest runs each test in a process of its own, so a test that leans on
# state another test left behind passes there and fails here). The
# executables run side by side, at most JOBS at once, each with the build's
# scratch folder as ctest gives it; a failing one's output is printed whole.
# With SHARDS above 1 each executable runs as that many processes, each
# with its share of the tests (GoogleTest's sharding), so that a slow
# executable's tests run side by side too. A process that runs longer than
# 20 minutes is stopped and fails.
#
#   scripts/run-tests-whole.sh [build folder] [jobs] [shards]
#   (default: build, nproc, 1)
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
shards=${3:-1}
source "$(dirname "$0")/side-by-side.sh"
shopt -s nullglob
# The executables only (CTest keeps its lists of each beside it).
binaries=()
for file in "$build"/tests/tests_*; do
  [[ -f "$file" && -x "$file" && "$(basename "$file")" =~ ^tests_[a-z0-9_]+$ ]] && binaries+=("$file")
done
# The slowest executables first, so that they do not end the run alone.
for slow in tests_apps tests_host tests_registration; do
  for i in "${!binaries[@]}"; do
    if [ "$(basename "${binaries[$i]}")" = "$slow" ]; then
      binaries=("${binaries[$i]}" "${binaries[@]:0:$i}" "${binaries[@]:$((i + 1))}")
      break
    fi
  done
done
if [ ${#binaries[@]} -eq 0 ]; then
  echo "test-whole: no test executables in $build/tests" >&2
  exit 2
fi
export TEST_TMPDIR="$(cd "$build" && pwd)/test-tmp/"
mkdir -p "$TEST_TMPDIR"

side_by_side_begin test-whole "$jobs"
for binary in "${binaries[@]}"; do
  for ((shard = 0; shard < shards; shard++)); do
    name=$(basename "$binary")
    [ "$shards" -gt 1 ] && name="$name.$shard"
    side_by_side "$name" env GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard" \
      timeout --kill-after=10 1200 "$binary" --gtest_brief=1
  done
done
side_by_side_end
