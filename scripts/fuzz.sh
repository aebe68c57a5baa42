#!/usr/bin/env bash
# Runs every fuzz target for a while on its seed corpus: `scripts/fuzz.sh [seconds] [build dir]`.
# New inputs go to a scratch copy, so the checked-in corpus only grows by hand; a crash stops the
# run with the input saved under the build dir (keep it in fuzz/corpus/<target>/ once fixed).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
build="${2:-build/fuzz}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
crashes="$build/fuzz-crashes"
mkdir -p "$crashes"
for source in fuzz/*.cpp; do
  target="$(basename "$source" .cpp)"
  mkdir -p "$scratch/$target"
  rm -f "$crashes/$target"-*
  status=0
  "$build/$target" -max_total_time="$seconds" -dict=fuzz/json.dict -artifact_prefix="$crashes/$target-" \
    "$scratch/$target" "fuzz/corpus/$target" > "$scratch/$target.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$scratch/$target.log" >&2
    echo "fuzz: $target failed (status $status); the input is in $crashes" >&2
    exit 1
  fi
  echo "fuzz: $target: $(grep -E '^Done' "$scratch/$target.log")"
done
