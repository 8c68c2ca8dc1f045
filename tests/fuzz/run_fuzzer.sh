#!/usr/bin/env bash
# Replays a fuzz target's committed corpus (seeds and every input that once
# found a fault), then fuzzes for a while from a scratch copy of it.
# Usage: run_fuzzer.sh <fuzzer> <corpus dir> <dictionary> <seconds>
set -euo pipefail
fuzzer=$(realpath "$1") corpus=$(realpath "$2") dictionary=$(realpath "$3") seconds=$4

# A crashing input is kept where the fuzzer was started (the build tree).
artifacts="$(pwd)/"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$corpus/." "$scratch/"

echo "== replaying $(ls "$corpus" | wc -l) inputs"
"$fuzzer" -runs=0 "$corpus"
echo "== fuzzing for ${seconds}s"
cd "$scratch"
"$fuzzer" -dict="$dictionary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -artifact_prefix="$artifacts" -print_final_stats=1 "$scratch"
