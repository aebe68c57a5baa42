#!/usr/bin/env bash
# Instruction counts (callgrind) of two builds of the game side by side, which, unlike times, do
# not drift with the load of a shared machine:
#   - campaign: the whole process of `qor sim --seed 1 --levels 10`, as every start after the first
#     of a build runs it (the catalogue's check remembered, the levels' bakes kept in the cache
#     folder), and as the first start of a build runs it, with nothing kept yet;
#   - battle frame: a frame of the largest fight (the army of 35 warriors and 20 archers on the
#     final stage of the level with the largest final group, its boss included), the mean over
#     the 4 s after the start button's frame, played through `qor drive` on a prepared save;
#   - level build: that level's scene load (every stage, its enemies, the navigation bake), up to
#     the first frame.
#
#   scripts/instruction_counts.sh BEFORE_QOR AFTER_QOR [--levels N]
#   scripts/instruction_counts.sh --arm64 [--levels N]
#
# Prints one row per figure: before, after and after / before. Needs valgrind (Debian package
# `valgrind`; installed with apt-get when missing) and python3. The two builds run at the same
# time, each in one process; both read this checkout's data folder.
#
# --arm64 counts build/release/qor (amd64) against build/arm64/qor, the latter run under qemu's
# user-mode emulator with Debian's arm64 valgrind (build/arm64-valgrind): the emulator runs
# valgrind, valgrind runs the game and counts its arm64 instructions, so the count is the
# arm64 CPU's and the emulator's cost is not in it. `./scripts/arm64.sh counts` builds both,
# gathers the arm64 valgrind and runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

usage() {
  echo "usage: $0 BEFORE_QOR AFTER_QOR [--levels N]" >&2
  echo "       $0 --arm64 [--levels N]" >&2
  exit 2
}
# How each build is started, plainly and under callgrind: commands put before its arguments.
callgrind_options=(--tool=callgrind --compress-strings=no --compress-pos=no)
before_run=()
after_run=()
before_callgrind=(valgrind "${callgrind_options[@]}")
after_callgrind=("${before_callgrind[@]}")
labels=(before after)
if [ "${1:-}" = --arm64 ]; then
  shift
  sysroot="$root/build/arm64-sysroot"
  arm64_valgrind="$root/build/arm64-valgrind/usr/libexec/valgrind"
  before="$root/build/release/qor"
  after="$root/build/arm64/qor"
  [ -x "$arm64_valgrind/callgrind-arm64-linux" ] && [ -d "$sysroot/usr/lib" ] ||
    { echo "no arm64 sysroot or valgrind under build/: ./scripts/arm64.sh counts makes them" >&2; exit 2; }
  after_run=(qemu-aarch64-static -L "$sysroot")
  # The tool itself, not Debian's launcher, which would start it through binfmt_misc; the tool
  # still needs the launcher's variables, and --tool to preload its own library instead of the
  # default tool's (memcheck's, whose malloc calls into a tool that is not there).
  after_callgrind=(env VALGRIND_LIB="$arm64_valgrind" VALGRIND_LAUNCHER="$arm64_valgrind/callgrind-arm64-linux"
                   "${after_run[@]}" "$arm64_valgrind/callgrind-arm64-linux" "${callgrind_options[@]}")
  labels=(amd64 arm64)
else
  [ $# -ge 2 ] || usage
  before=$(readlink -f "$1")
  after=$(readlink -f "$2")
  shift 2
fi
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

# The instructions of each part of a callgrind run, in order, one line each: "TRIGGER COUNT", the
# trigger being the function whose entry ended the part (--dump-before) or "end". The count of a
# part is exact on every CPU; the call graph is not (on arm64 callgrind loses track of returns
# through virtual calls and thunks, so inclusive costs pile up on the wrong functions), which is
# why the figures below come from totals and from function entries only.
parts() {
  python3 - "$1" <<'EOF'
import glob, sys
base = sys.argv[1]
dumps = sorted(glob.glob(glob.escape(base) + ".*[0-9]"), key=lambda f: int(f.rsplit(".", 1)[1]))
for path in dumps + [base]:
    trigger, total = "end", None
    for line in open(path, errors="replace"):
        if line.startswith("desc: Trigger: --dump-before="):
            trigger = line.split("=", 1)[1].strip()
        elif line.startswith("summary:") or line.startswith("totals:"):
            total = int(line.split()[1])
            break
    print(trigger.replace(" ", ""), total)
EOF
}

# callgrind OUT PREFIX_LENGTH PREFIX... PROGRAM ARGS...: PROGRAM under callgrind as PREFIX starts it.
callgrind() {
  local out="$1" count="$2"
  shift 2
  local prefix=("${@:1:$count}")
  shift "$count"
  "${prefix[@]}" --callgrind-out-file="$out" "$@" >/dev/null 2>"$out.log" || {
    echo "failed under callgrind: $*" >&2
    cat "$out.log" >&2
    return 1
  }
}

load_fn='qor::engine::Engine::LoadSceneNow(int)'
tick_fn='qor::engine::Engine::Tick(double)'
battle_seconds=4
# measure NAME EXE RUN_PREFIX CALLGRIND_PREFIX: the prefixes are names of arrays. Writes the
# campaign's count, the level build's and the battle frame's mean to NAME/figures.
#   - level build: from the entry of the scene load to the entry of the first frame (the press's),
#     which takes in the end of the game's start-up after the load too (about 1% on amd64);
#   - battle frame: a drive of the press and 4 s of frames less a drive of the press alone, over
#     the frames of those 4 s.
measure() {
  local name="$1" exe="$2" dir="$work/$1"
  local -n run="$3" counted="$4"
  mkdir -p "$dir"
  # A cache folder of each build's own, empty at first: the first campaign fills it.
  export XDG_CACHE_HOME="$dir/cache"
  callgrind "$dir/sim-first.out" "${#counted[@]}" "${counted[@]}" "$exe" sim --seed 1 --levels "$levels" --quiet
  callgrind "$dir/sim.out" "${#counted[@]}" "${counted[@]}" "$exe" sim --seed 1 --levels "$levels" --quiet
  # The save: made by the game itself, then given the progress of a player on that stage.
  printf '{"cmd":"quit"}\n' | "${run[@]}" "$exe" drive --save "$dir/save.db" >/dev/null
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
  cp "$dir/save.db" "$dir/press.db"
  local press='{"cmd":"press","button":"StartBattleButton"}' quit='{"cmd":"quit"}'
  printf '%s\n' "$press" "{\"cmd\":\"advance\",\"seconds\":$battle_seconds}" "$quit" >"$dir/battle"
  printf '%s\n' "$press" "$quit" >"$dir/press"
  # Once uncounted, so that the level's bake is kept before both counted runs, not after the first.
  cp "$dir/save.db" "$dir/warm.db"
  "${run[@]}" "$exe" drive --save "$dir/warm.db" <"$dir/press" >/dev/null
  callgrind "$dir/battle.out" "${#counted[@]}" "${counted[@]}" --dump-before="$load_fn" --dump-before="$tick_fn" \
    "$exe" drive --save "$dir/save.db" <"$dir/battle"
  callgrind "$dir/press.out" "${#counted[@]}" "${counted[@]}" "$exe" drive --save "$dir/press.db" <"$dir/press"
  parts "$dir/sim.out" >"$dir/sim.parts"
  parts "$dir/sim-first.out" >"$dir/sim-first.parts"
  parts "$dir/battle.out" >"$dir/battle.parts"
  parts "$dir/press.out" >"$dir/press.parts"
  python3 - "$dir" "$load_fn" "$tick_fn" "$battle_seconds" >"$dir/figures" <<'EOF'
import sys
dir, load_fn, tick_fn = sys.argv[1], sys.argv[2].replace(" ", ""), sys.argv[3].replace(" ", "")
seconds = float(sys.argv[4])
def parts(name):
    return [(trigger, int(count)) for trigger, count in (line.split() for line in open(f"{dir}/{name}.parts"))]
battle = parts("battle")
# Start-up up to the load, the load up to the first frame, then a part per frame.
if len(battle) < 3 or battle[0][0] != load_fn or battle[1][0] != tick_fn:
    sys.exit(f"{dir}/battle.out: no scene load followed by a frame at the start ({battle[:3]}): "
             "a renamed or inlined function would give figures of nothing")
frames = round(seconds * 60)
campaign = sum(count for _, count in parts("sim"))
first = sum(count for _, count in parts("sim-first"))
total = sum(count for _, count in battle)
press = sum(count for _, count in parts("press"))
print(campaign, battle[1][1], (total - press) / frames, frames, first)
EOF
}

measure before "$before" before_run before_callgrind &
pid_before=$!
measure after "$after" after_run after_callgrind &
pid_after=$!
wait "$pid_before"
wait "$pid_after"

python3 - "$work/before/figures" "$work/after/figures" "$levels" "$level" "${labels[@]}" <<'EOF'
import sys
first, second = sys.argv[5], sys.argv[6]
def read(path):
    campaign, build, frame, frames, first = open(path).read().split()
    return {"campaign": int(campaign), "build": int(build), "frame": float(frame), "frames": int(frames),
            "first": int(first)}
b, a = read(sys.argv[1]), read(sys.argv[2])
rows = [(f"qor sim --seed 1 --levels {sys.argv[3]}, whole process", "campaign"),
        ("the same, the first start of a build (nothing cached yet)", "first"),
        (f"battle frame of the largest fight (level {int(sys.argv[4]) + 1}, mean of {b['frames']} frames)", "frame"),
        ("level build of that level (scene load; its bake done, or loaded if kept)", "build")]
print(f"{'figure':<72} {first:>15} {second:>15} {second + '/' + first:>12}")
for text, key in rows:
    print(f"{text:<72} {b[key]:>15,.0f} {a[key]:>15,.0f} {a[key] / b[key]:>12.3f}")
EOF
