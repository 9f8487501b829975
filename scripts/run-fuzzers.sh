#!/usr/bin/env bash
# Runs every libFuzzer target of a build folder for a short while, each with
# its seed corpus from tests/fuzz/corpus/<name> when there is one.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
shopt -s nullglob
for f in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f"); name=${name#fuzz_}
  work=$(mktemp -d)
  seeds="tests/fuzz/corpus/$name"
  echo "fuzz: $name for ${seconds}s"
  if [ -d "$seeds" ]; then
    "$f" -max_total_time="$seconds" -rss_limit_mb=2048 "$work" "$seeds"
  else
    "$f" -max_total_time="$seconds" -rss_limit_mb=2048 "$work"
  fi
  rm -rf "$work"
done
