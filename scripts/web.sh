#!/usr/bin/env bash
# The game for the web: one CMake configuration with Debian's emscripten (the web preset,
# cmake/emscripten.cmake) builds the page into build/web/ and the node build of the headless
# commands into build/web-node/ (node build/web-node/qor.js sim|drive ...), from the same objects.
#
#   ./scripts/web.sh               build, test and compare, in order (scripts/test.sh runs this)
#   ./scripts/web.sh tools         Debian's emscripten (and tclsh, for SQLite's single-file source)
#   ./scripts/web.sh sources       Debian's source packages of SQLite and the navigation library, under build/deps
#   ./scripts/web.sh build         tools, sources, then the page and the node build
#   ./scripts/web.sh test          the tests that need no GL, sockets or child processes, under node,
#                                  and one game per save between node processes
#   ./scripts/web.sh compare       the native qor and the node build must answer the same
#   ./scripts/web.sh run ARGS...   the node build (./scripts/web.sh run sim --levels 3)
#   ./scripts/web.sh serve [PORT]  the page on http://127.0.0.1:PORT/ (default 8080)
#   ./scripts/web.sh browser-test  the page in headless chromium (scripts/web_page.sh)
#
# Debian's emscripten works offline (its system libraries are prebuilt), so nothing but Debian's
# packages and source packages is downloaded, and those once: the sources stay under build/deps,
# so a rebuild fetches nothing. QOR_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
builddir="$root/build/web-node"
jobs="${QOR_JOBS:-$(nproc)}"
# emscripten's JavaScript optimizer finds Debian's acorn here.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# node 20's own fetch makes the generated loader take node for a browser.
node=(node --no-experimental-fetch)

step_prefix=web
. scripts/script_steps.sh

tools() {
  step "tools"
  # tcl: SQLite's single-file source is made by a tcl script; googletest: its sources, built by emcc.
  install_missing emscripten tcl googletest
  echo "emscripten: $(emcc --version | head -1)"
  echo "node: $(node --version)"
}

# SQLite's single-file source (sqlite3.c), made from Debian's source package by its own build
# (make sqlite3.c, which runs tclsh); kept in build/deps/sqlite3/amalgamation.
sqlite_amalgamation() {
  local out="$root/build/deps/sqlite3/amalgamation"
  if [ -f "$out/sqlite3.c" ] && [ -f "$out/sqlite3.h" ]; then
    echo "sqlite3.c: $out"
    return
  fi
  debian_source sqlite3
  rm -rf "$out"
  mkdir -p "$out"
  if ! (cd "$out" && "$root/build/deps/sqlite3/source/configure" --disable-tcl >configure.log 2>&1 &&
        make sqlite3.c >make.log 2>&1); then
    tail -20 "$out"/*.log >&2
    exit 1
  fi
  echo "sqlite3.c: $out ($(wc -c <"$out/sqlite3.c") bytes)"
}

sources() {
  step "sources"
  . scripts/debian_source.sh
  debian_source recastnavigation
  sqlite_amalgamation
}

build() {
  tools
  sources
  step "build"
  local started
  started=$(date +%s)
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$jobs" --target qor qor_page
  echo "built in $(seconds_since "$started"): $builddir, $root/build/web"
  local file
  for file in "$builddir/qor.wasm" "$root/build/web/qor.wasm" "$root/build/web/qor.data"; do
    [ -f "$file" ] && echo "  $(du -k "$file" | cut -f1) KiB ($(gzip -c "$file" | wc -c | awk '{printf "%d", $1/1024}') KiB gzipped) $file"
  done
}

# Tests of the files the web test binary holds that cannot run under node, each with the reason.
# (Files whose every test needs GL, the desktop's window or speaker, sockets or processes are left
# out of the binary itself: cmake/web_targets.cmake.)
node_left_out=(
  # They start qor as a child process (node runs no second program from inside the game's code).
  'Campaign.SimPrintsASummaryAndFailsWhenTheGameCannotStart' 'DriveProcess.*' '*ExtremeSaveTools.*'
  'OneGamePerSave.*' 'PlayCommand.*' 'SaveOnAFailingDisk.*' 'SaveOption.*'
  # A local HTTP server, or a socket file to refuse as a save: no sockets here.
  'DriveSessionOnline.*' 'SqliteSaveStoreTest.ASaveMustBeAFileOrANewNameInAWritableFolder'
  # They read what the game wrote on stderr by redirecting its descriptor, which node's stderr
  # does not go through.
  'CatalogueLoader.ALookPastTheRotationLoadsWithAWarningNamingIt' 'SqliteSaveStoreTest.StoredValuesReadAsWhatTheyAre'
  # The host file system as node sees it has no FIFOs to make, and no file-size limit to set.
  'CatalogueLoader.AFileOverTheDataLimitOrNotAFileIsRefusedBeforeItIsRead' 'WholeFile.AWriteCutShortLeavesTheOldFileAndSaysSo'
  # The oldest bakes go by their files' times; under node a record just written is already gone
  # when the test sets its time (not pinned down yet). The web build keeps no bakes anyway: it has
  # no cache folder.
  'NavBakeStore.TheFolderKeepsTheLatestRecordsOnly'
)

run_tests() {
  step "test (under node)"
  local started shards=3 shard failed=0 logs
  started=$(date +%s)
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$jobs" --target qor qor_web_tests
  local filter
  filter="-$(IFS=':'; echo "${node_left_out[*]}")"
  echo "left out: ${node_left_out[*]}"
  logs="$(mktemp -d)"
  # One node per shard: the tests are independent, and a node starts in a fraction of a second.
  for ((shard = 0; shard < shards; shard++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "${node[@]}" "$builddir/qor_web_tests.js" \
      --gtest_filter="$filter" --gtest_brief=1 --gtest_color=no >"$logs/$shard.log" 2>&1 &
  done
  for ((shard = 0; shard < shards; shard++)); do
    if ! wait -n; then failed=1; fi
  done
  for ((shard = 0; shard < shards; shard++)); do
    grep -E '^\[  (PASSED|FAILED)  \]|Failure|Aborted|^\[==========\]' "$logs/$shard.log" | sed "s/^/shard $shard: /"
  done
  rm -rf "$logs"
  echo "tests in $(seconds_since "$started")"
  return "$failed"
}

# One game per save under node, where the C library has no file locks (src/platform/web/save_file_lock.cpp):
# a second game on a held save is refused, a killed game's lock is taken over, a clean exit
# leaves none.
save_lock() {
  step "one game per save, under node"
  local scratch save holder rc=0 out
  scratch="$(mktemp -d)"
  save="$scratch/save.db"
  # A drive session waiting on its input holds the save until it is killed.
  mkfifo "$scratch/input"
  "${node[@]}" "$builddir/qor.js" drive --save "$save" <"$scratch/input" >/dev/null 2>&1 &
  holder=$!
  exec {keep}>"$scratch/input"
  for _ in $(seq 100); do [ -s "$save.lock" ] && break; sleep 0.1; done
  out="$("${node[@]}" "$builddir/qor.js" sim --levels 1 --quiet --save "$save" 2>&1)" && rc=0 || rc=$?
  if [ "$rc" -ne 1 ] || [[ "$out" != *"is in use: another running game holds it (process $holder"* ]]; then
    echo "a second game on a held save was not refused (exit code $rc): $out" >&2
    rc=1
  else
    echo "a second game on a held save: refused"
    rc=0
  fi
  kill -9 "$holder"
  wait "$holder" 2>/dev/null || true
  exec {keep}>&-
  if ! out="$("${node[@]}" "$builddir/qor.js" sim --levels 1 --quiet --save "$save" 2>&1)"; then
    echo "the save of a killed game stayed locked: $out" >&2
    rc=1
  elif [ -e "$save.lock" ]; then
    echo "a clean exit left the lock file $save.lock" >&2
    rc=1
  else
    echo "a killed game's save: taken over, and given back at exit"
  fi
  rm -rf "$scratch"
  return "$rc"
}

compare() {
  step "compare: the native qor against the node build"
  local started scratch native seed levels failed=0 script
  started=$(date +%s)
  native="$(native_qor "$jobs")"
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$jobs" --target qor
  scratch="$(mktemp -d)"
  # Campaigns of 10 levels, and of 24 (the cross-CPU length: scripts/arm64.sh plays the same).
  for seed in 1 2 3; do
    for levels in 10 24; do
      "$native" sim --seed "$seed" --levels "$levels" --quiet | without_wall_time >"$scratch/native-$seed-$levels" &
      "${node[@]}" "$builddir/qor.js" sim --seed "$seed" --levels "$levels" --quiet |
        without_wall_time >"$scratch/node-$seed-$levels" &
    done
  done
  wait
  for seed in 1 2 3; do
    for levels in 10 24; do
      if same_output "native sim --seed $seed --levels $levels" "node" \
           "$scratch/native-$seed-$levels" "$scratch/node-$seed-$levels"; then
        echo "sim seed $seed, $levels levels: the same ($(grep '^game time' "$scratch/native-$seed-$levels"))"
      else
        failed=1
      fi
    done
  done
  # The drive scripts, answer for answer.
  for script in tests/fixtures/drive/*.jsonl; do
    "$native" drive --seed 2 <"$script" >"$scratch/native-drive"
    "${node[@]}" "$builddir/qor.js" drive --seed 2 <"$script" >"$scratch/node-drive"
    if same_output "native drive < $script" "node" "$scratch/native-drive" "$scratch/node-drive"; then
      echo "drive $(basename "$script"): the same $(wc -l <"$scratch/native-drive") answers"
    else
      failed=1
    fi
  done
  rm -rf "$scratch"
  echo "compared in $(seconds_since "$started")"
  if [ "$failed" -ne 0 ]; then
    echo "the node build answered otherwise than the native one (see above)" >&2
    return 1
  fi
}

case "${1:-all}" in
  all)
    build
    run_tests
    save_lock
    compare
    # The page in headless chromium, against the native build the test command made first.
    scripts/web_page.sh browser-test
    ;;
  tools) tools ;;
  sources) sources ;;
  build) build ;;
  test) run_tests; save_lock ;;
  compare) compare ;;
  run) shift; exec "${node[@]}" "$builddir/qor.js" "$@" ;;
  serve|browser-test) exec scripts/web_page.sh "$@" ;;
  *) echo "usage: $0 [all|tools|sources|build|test|compare|run ARGS...|serve [PORT]|browser-test]" >&2; exit 2 ;;
esac
