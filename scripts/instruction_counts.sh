#!/usr/bin/env bash
# Instruction counts (callgrind) of two builds of the game side by side, which, unlike times, do
# not drift with the load of a shared machine:
#   - campaign: the whole process of `qor sim --seed 1 --levels 10`;
#   - battle frame: a frame of the largest fight (the army of 35 warriors and 20 archers on the
#     final stage of the level with the largest final group, its boss included), the mean over
#     the first 4 s after the start button, played through `qor drive` on a prepared save;
#   - level build: that level's scene load (every stage, its enemies, the navigation bake).
#
#   scripts/instruction_counts.sh BEFORE_QOR AFTER_QOR [--levels N]
#
# Prints one row per figure: before, after and after / before. Needs valgrind (Debian package
# `valgrind`; installed with apt-get when missing) and python3. The two builds run at the same
# time, each in one process; both read this checkout's data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

usage() {
  echo "usage: $0 BEFORE_QOR AFTER_QOR [--levels N]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
before=$(readlink -f "$1")
after=$(readlink -f "$2")
shift 2
levels=10
while [ $# -gt 0 ]; do
  case "$1" in
    --levels) [ $# -ge 2 ] || usage; levels="$2"; shift 2 ;;
    *) usage ;;
  esac
done
for exe in "$before" "$after"; do
  [ -x "$exe" ] || { echo "not an executable: $exe" >&2; exit 2; }
done
if ! command -v valgrind >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y valgrind >/dev/null; else sudo -n apt-get install -y valgrind >/dev/null; fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QOR_DATA_DIR="$root/data"

# The largest fight's level (0-based) and its final stage, as the battle benchmark picks them.
read -r level final_stage < <(python3 - "$root/data/levels.json" <<'EOF'
import json, sys
levels = json.load(open(sys.argv[1]))["levels"]
def size(entry):
    boss = entry.get("boss") is not None
    return (boss, entry["final"][0] + entry["final"][1] + (1 if boss else 0))
best = max(range(len(levels)), key=lambda i: (size(levels[i]), -i))
print(best, len(levels[best]["stages"]))
EOF
)

# Callgrind's totals, and per named function its calls and inclusive instructions, from the
# call arcs of an uncompressed output file.
summarise() {
  python3 - "$@" <<'EOF'
import sys
path, names = sys.argv[1], sys.argv[2:]
total, calls, inclusive = 0, {n: 0 for n in names}, {n: 0 for n in names}
target, pending = None, False
for line in open(path, errors="replace"):
    if line.startswith("summary:") or line.startswith("totals:"):
        total = int(line.split()[1])
    elif line.startswith("cfn="):
        name = line[4:].strip()
        target = next((n for n in names if name.startswith(n)), None)
    elif line.startswith("calls="):
        if target:
            calls[target] += int(line[6:].split()[0])
            pending = True
    elif pending:
        inclusive[target] += int(line.split()[1])
        pending = False
print(total, *[f"{inclusive[n]} {calls[n]}" for n in names])
EOF
}

callgrind() {
  local out="$1"
  shift
  valgrind --tool=callgrind --compress-strings=no --compress-pos=no --callgrind-out-file="$out" "$@" >/dev/null 2>"$out.log" || {
    echo "failed under callgrind: $*" >&2
    cat "$out.log" >&2
    return 1
  }
}

# The engine's tick is a whole frame in every build (the drive session's own frame call has been
# folded into its caller in later ones, which would count nothing).
frame_fn='qor::engine::Engine::Tick(double)'
load_fn='qor::engine::Engine::LoadSceneNow(int)'
measure() {
  local name="$1" exe="$2" dir="$work/$1"
  mkdir -p "$dir"
  callgrind "$dir/sim.out" "$exe" sim --seed 1 --levels "$levels" --quiet
  # The save: made by the game itself, then given the progress of a player on that stage.
  printf '{"cmd":"quit"}\n' | "$exe" drive --save "$dir/save.db" >/dev/null
  python3 - "$dir/save.db" "$level" "$final_stage" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
values = {"CompletedLevels": int(sys.argv[2]), "CurrentStage": int(sys.argv[3]), "WarriorCount": 35,
          "ArcherCount": 20, "TutorialDone": 1}
for key, value in values.items():
    db.execute("INSERT OR REPLACE INTO kv(key, value) VALUES(?, ?)", (key, value))
db.commit()
db.close()
EOF
  printf '%s\n' '{"cmd":"press","button":"StartBattleButton"}' '{"cmd":"advance","seconds":4}' '{"cmd":"quit"}' \
    >"$dir/commands"
  callgrind "$dir/drive.out" "$exe" drive --save "$dir/save.db" <"$dir/commands"
  {
    summarise "$dir/sim.out"
    summarise "$dir/drive.out" "$frame_fn" "$load_fn"
  } >"$dir/figures"
}

measure before "$before" &
pid_before=$!
measure after "$after" &
pid_after=$!
wait "$pid_before"
wait "$pid_after"

python3 - "$work/before/figures" "$work/after/figures" "$levels" "$level" <<'EOF'
import sys
def read(path):
    sim, drive = [line.split() for line in open(path)]
    frame = int(drive[1]) / max(int(drive[2]), 1)
    build = int(drive[3]) / max(int(drive[4]), 1)
    return {"campaign": int(sim[0]), "frame": frame, "build": build, "frames": int(drive[2])}
b, a = read(sys.argv[1]), read(sys.argv[2])
rows = [(f"qor sim --seed 1 --levels {sys.argv[3]}, whole process", "campaign"),
        (f"battle frame of the largest fight (level {int(sys.argv[4]) + 1}, mean of {b['frames']} frames)", "frame"),
        ("level build of that level (scene load, bake included)", "build")]
print(f"{'figure':<72} {'before':>15} {'after':>15} {'after/before':>12}")
for text, key in rows:
    print(f"{text:<72} {b[key]:>15,.0f} {a[key]:>15,.0f} {a[key] / b[key]:>12.3f}")
EOF
