#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for the given number of seconds.
# Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"; seconds="$2"
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus=$(mktemp -d)
  seeds="fuzz/corpus/$name"
  echo "-- $name for ${seconds}s"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  "$dir/fuzz/$name" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$dir/" "${args[@]}" 2>"$corpus.log" || {
    tail -n 60 "$corpus.log"; echo "fuzzer $name found a problem"; exit 1; }
  tail -n 1 "$corpus.log"
  rm -rf "$corpus" "$corpus.log"
done
