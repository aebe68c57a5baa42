#!/usr/bin/env bash
# Installs what is needed, builds and runs every test. This is what CI runs (.ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --test
# An include against the layer order fails the run before anything is built, naming the file.
./scripts/check_layers.sh
jobs="$(nproc)"
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# A short balance report, plots and page included, to show the command works end to end.
build/release/qor balance --levels 4 --seeds 1 --policies cheapest,never --jobs 2 --quiet --out "$scratch/balance"
for file in levels.csv summary.json index.html margin.png; do test -s "$scratch/balance/$file"; done

# Every test again under AddressSanitizer and UndefinedBehaviorSanitizer, a short campaign of the
# real executable, and each fuzz target for a short bounded run on its seed corpus. One sanitized
# clang build holds all three, and only what these runs need is built.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fuzz_targets=()
for source in fuzz/*.cpp; do fuzz_targets+=("$(basename "$source" .cpp)"); done
cmake --preset asan
cmake --build --preset asan -j "$jobs" --target qor_tests qor "${fuzz_targets[@]}"
# The GL driver (Mesa) keeps a few allocations to the end of the process and is unloaded before
# the leak check can name it, so the tests that open a GL context (and the window test, whose X11
# and D-Bus libraries do the same) run without the leak check; every other test, the campaign and
# the fuzz runs keep it.
gl_tests='Renderer|Shot|PlayCommand|ScreenMessageDrawn'
ctest --preset asan -j "$jobs" -E "$gl_tests"
ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}" ctest --preset asan -j "$jobs" -R "$gl_tests"
build/asan/qor sim --levels 3 --quiet --save "$scratch/asan-sim.db"
./scripts/fuzz.sh 20 build/asan

# The game on the CPU of phones: the arm64 cross build and its tests under user-mode emulation,
# then 24-level campaigns on amd64 (the release build above) and on arm64, which must print the
# same (scripts/arm64.sh). It needs an amd64 host; QOR_SKIP_ARM64=1 leaves it out of a local run.
if [ "$(uname -m)" != x86_64 ]; then
  echo "arm64: skipped, the cross build runs on an amd64 host (this one is $(uname -m))"
elif [ -n "${QOR_SKIP_ARM64:-}" ]; then
  echo "arm64: skipped (QOR_SKIP_ARM64 is set)"
else
  ./scripts/arm64.sh
fi

# The game for the web: the emscripten build of the page and of the node build, the tests that
# run under node, and the native campaigns and drive answers against the node build's
# (scripts/web.sh). QOR_SKIP_WEB=1 leaves it out of a local run.
if [ -n "${QOR_SKIP_WEB:-}" ]; then
  echo "web: skipped (QOR_SKIP_WEB is set)"
else
  QOR_JOBS="$jobs" ./scripts/web.sh
fi
