#!/usr/bin/env bash
# Makes the README's pictures in docs/screenshots/ again with `qor shot`, from the game as it is
# built now: the menu a new player first sees, a big fight, a boss, a victory and a defeat.
# Usage: scripts/screenshots.sh [path/to/qor]   (default: build/release/qor, built if missing)
#
# The moments are game times of the scripted run (see the README's `qor shot`). A run from a
# later level starts on a save with the levels before it won and the tutorial done, so no
# pointer is in the way: the second level is won by about 20 s; on the twelfth, the first boss's,
# the script's small army is beaten in the first stage, and an army of 45 with its upgrades at 8
# (`--army`, `--upgrades`) fights the first stage at 14 s and the boss's stage at 20 s. A change
# to battles may move them: look at the pictures, and adjust the times below.
set -euo pipefail
cd "$(dirname "$0")/.."
qor=${1:-build/release/qor}
if [ ! -x "$qor" ]; then
  cmake --preset release
  cmake --build --preset release -j 3 --target qor
fi
out=docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# shoot NAMES TIMES [qor shot options...]: one run, one picture per time, named in order.
shoot() {
  local -a names times
  IFS=, read -r -a names <<<"$1"
  IFS=, read -r -a times <<<"$2"
  shift 2
  rm -rf "$work/run"
  "$qor" shot --seed 1 --at "$(IFS=,; echo "${times[*]}")" --out "$work/run" "$@" >"$work/files"
  mapfile -t files <"$work/files"
  if [ "${#files[@]}" -ne "${#names[@]}" ]; then
    echo "screenshots: qor shot wrote ${#files[@]} pictures for ${#names[@]} names" >&2
    exit 1
  fi
  # qor shot prints its files in time order; the times here are in order too.
  for i in "${!names[@]}"; do
    mv "${files[$i]}" "$out/${names[$i]}.png"
    echo "$out/${names[$i]}.png"
  done
}

shoot menu 1.5 --idle
shoot victory 21.5 --level 2
shoot battle,boss 14,20 --level 12 --army 30,15 --upgrades 8
shoot defeat 40 --level 12
