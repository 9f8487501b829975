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
source "$(dirname "$0")/side-by-side.sh"
shopt -s nullglob
targets=()
for f in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$f" ] && targets+=("$f")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in $build/tests/fuzz" >&2
  exit 2
fi

# One target, over a new corpus folder of its own and its seeds.
fuzz_one() {
  local target=$1 name=$2 rc=0
  local work
  work=$(mktemp -d)
  local corpora=("$work")
  [ -d "tests/fuzz/corpus/$name" ] && corpora+=("tests/fuzz/corpus/$name")
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "${corpora[@]}" || rc=$?
  rm -rf "$work"
  return "$rc"
}

side_by_side_begin fuzz "$jobs"
for target in "${targets[@]}"; do
  name=$(basename "$target")
  name=${name#fuzz_}
  side_by_side "$name" fuzz_one "$target" "$name"
done
side_by_side_end
