#!/usr/bin/env bash
# Plays the same campaigns with two builds of the game and compares what `qor sim` prints,
# wall time left out: work meant to make the game cheaper must not change how a campaign plays.
#
#   scripts/same_outcomes.sh BEFORE_QOR AFTER_QOR [--levels N] [--seeds K]
#
# Seeds 1 to K (default 5), N levels each (default 30); three runs at a time. Exit code 0 when
# every summary is the same, 1 (with the differences) when one is not, 2 for a bad command line.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 BEFORE_QOR AFTER_QOR [--levels N] [--seeds K]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
before=$(readlink -f "$1")
after=$(readlink -f "$2")
shift 2
levels=30
seeds=5
while [ $# -gt 0 ]; do
  case "$1" in
    --levels) [ $# -ge 2 ] || usage; levels="$2"; shift 2 ;;
    --seeds) [ $# -ge 2 ] || usage; seeds="$2"; shift 2 ;;
    *) usage ;;
  esac
done
for exe in "$before" "$after"; do
  [ -x "$exe" ] || { echo "not an executable: $exe" >&2; exit 2; }
done
export QOR_DATA_DIR="$PWD/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

jobs=()
for seed in $(seq 1 "$seeds"); do
  for side in before after; do
    exe=$before
    [ "$side" = after ] && exe=$after
    # A summary without its wall time; a run that fails leaves its exit code in the file too.
    (
      code=0
      "$exe" sim --seed "$seed" --levels "$levels" --quiet >"$work/$side-$seed.raw" 2>&1 || code=$?
      grep -v '^wall time' "$work/$side-$seed.raw" >"$work/$side-$seed" || true
      echo "exit code $code" >>"$work/$side-$seed"
    ) &
    jobs+=($!)
    if [ ${#jobs[@]} -ge 3 ]; then
      wait "${jobs[0]}"
      jobs=("${jobs[@]:1}")
    fi
  done
done
for job in "${jobs[@]}"; do wait "$job"; done

status=0
for seed in $(seq 1 "$seeds"); do
  if diff -u "$work/before-$seed" "$work/after-$seed" >"$work/diff-$seed"; then
    echo "seed $seed, $levels levels: the same"
  else
    echo "seed $seed, $levels levels: different"
    cat "$work/diff-$seed"
    status=1
  fi
done
exit "$status"
