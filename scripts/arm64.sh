#!/usr/bin/env bash
# The game for the CPU of phones: cross-compiles qor and its tests for arm64 on an amd64 Debian 12
# host and runs them under qemu's user-mode emulator.
#
#   ./scripts/arm64.sh              all steps below in order (scripts/test.sh runs this)
#   ./scripts/arm64.sh tools        Debian's cross compiler and emulator on the host
#   ./scripts/arm64.sh sysroot      Debian's arm64 packages unpacked into build/arm64-sysroot
#   ./scripts/arm64.sh build        qor and the tests into build/arm64
#   ./scripts/arm64.sh test         the tests under emulation
#   ./scripts/arm64.sh compare      24-level campaigns on amd64 and on arm64 must print the same
#   ./scripts/arm64.sh run ARGS...  the arm64 qor under the emulator (./scripts/arm64.sh run sim --levels 3)
#   ./scripts/arm64.sh bench ARGS... the arm64 benchmarks under the emulator
#   ./scripts/arm64.sh valgrind     Debian's arm64 valgrind unpacked into build/arm64-valgrind
#   ./scripts/arm64.sh counts [--levels N]  instruction counts (callgrind) of amd64 and arm64 side by
#                                   side (scripts/instruction_counts.sh --arm64); not part of "all"
#
# The host's own packages stay as they are: the cross compiler and emulator are installed
# without recommends (crossbuild-essential-arm64 would upgrade host packages) and no foreign
# architecture is added to dpkg; the arm64 packages come through a private apt configuration
# under build/ (scripts/private_apt.sh) and are only unpacked, never installed.
# QOR_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
sysroot="$root/build/arm64-sysroot"
aptdir="$root/build/arm64-apt"
valgrind_aptdir="$root/build/arm64-valgrind-apt"
valgrind_dir="$root/build/arm64-valgrind"
builddir="$root/build/arm64"
jobs="${QOR_JOBS:-$(nproc)}"
emulator=(qemu-aarch64-static -L "$sysroot")
# Mesa's default software renderer (llvmpipe) compiles shaders to machine code at run time, which
# crashes under user-mode emulation; softpipe interprets them and passes the pixel checks.
export GALLIUM_DRIVER="${GALLIUM_DRIVER:-softpipe}"
# arm64 programs that an arm64 program starts reach the emulator through binfmt_misc, without
# -L: this tells it where their libraries are.
export QEMU_LD_PREFIX="$sysroot"

# What the build links and the tests load, as Debian's arm64 packages (their dependencies come along).
sysroot_packages=(
  libc6-dev libstdc++-12-dev
  libsdl2-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libstb-dev
  libfmt-dev libspdlog-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
)

# Tests that cannot finish under emulation, each with the reason.
too_slow_tests=(
  # 300 frames drawn by softpipe in a virtual X server, everything emulated: over 5 minutes.
  'PlayCommand.UnderAVirtualDisplayItPlaysTheFramesAskedAndQuitsWithTheSaveKept'
  # The same window under a virtual X server on a failing disk: past its 300 s time-out emulated.
  'PlayCommand.OnAFailingDiskItSaysProgressNotSavedAndExitsFive'
  # Three starts of the window under a virtual X server, each drawing its message: over 6 minutes.
  'PlayCommand.MessagesAreShownAndTheRunEndsAsTheyMean'
)
# Tests that hold emulated frames to a wall-clock budget (frames drawn within a network time-out):
# they run alone after the rest, which would otherwise slow their frames past it.
alone_tests=(
  'StartupGateFailures.SlowServerTimesOutWhileFramesGoOn'
  'HttpClientTest.SlowServerTimesOutWhilePollNeverWaits'
)
# The suites whose tests start the arm64 qor as a child process: left out only when the kernel's
# binfmt_misc cannot hand arm64 programs to the emulator.
child_process_suites=(ShotCommand SwitchServe PlayCommand DriveProcess DriveScript SimCampaign Campaign
                      MonetisationFlow SaveKillFlowTest)

step_prefix=arm64
. scripts/script_steps.sh

tools() {
  step "tools"
  ./scripts/setup.sh
  install_missing g++-aarch64-linux-gnu qemu-user-static
  echo "cross compiler: $(aarch64-linux-gnu-g++ --version | head -1)"
  echo "emulator: $(qemu-aarch64-static --version | head -1)"
}

sysroot() {
  step "sysroot"
  local started stamp
  started=$(date +%s)
  stamp="$sysroot/.qor-packages"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${sysroot_packages[*]}" ]; then
    echo "up to date: $sysroot"
    return
  fi
  . scripts/private_apt.sh
  private_apt_fresh "$aptdir" arm64 deb
  private_apt "$aptdir" install --download-only -y "${sysroot_packages[@]}" >"$aptdir/download.log" ||
    { cat "$aptdir/download.log" >&2; exit 1; }
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  local debs=("$aptdir"/cache/archives/*.deb) deb
  for deb in "${debs[@]}"; do dpkg -x "$deb" "$sysroot"; done
  # Links that name an absolute path would leave the sysroot for the host's files: point them at
  # the same path inside it, relative to where they stand.
  local link target
  while IFS= read -r -d '' link; do
    target="$(readlink "$link")"
    ln -sfn "$(realpath -ms --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
  done < <(find "$sysroot" -type l -lname '/*' -print0)
  echo "${sysroot_packages[*]}" >"$stamp"
  echo "${#debs[@]} packages, $(du -sh "$sysroot" | cut -f1), in $(seconds_since "$started"): $sysroot"
}

# Debian's arm64 valgrind, unpacked on its own beside the sysroot (so that gathering the sysroot
# again keeps it): the emulator runs its tools, which run arm64 programs and count their
# instructions.
arm64_valgrind() {
  step "valgrind"
  if [ -x "$valgrind_dir/usr/libexec/valgrind/callgrind-arm64-linux" ]; then
    echo "up to date: $valgrind_dir"
    return
  fi
  . scripts/private_apt.sh
  private_apt_fresh "$valgrind_aptdir" arm64 deb
  # Only the package itself: its dependencies are the C library, which the sysroot holds.
  (cd "$valgrind_aptdir/cache/archives" && private_apt "$valgrind_aptdir" download valgrind) \
    >"$valgrind_aptdir/download.log" || { cat "$valgrind_aptdir/download.log" >&2; exit 1; }
  local deb=("$valgrind_aptdir"/cache/archives/valgrind_*.deb)
  rm -rf "$valgrind_dir"
  dpkg -x "${deb[0]}" "$valgrind_dir"
  echo "valgrind $(dpkg-deb -f "${deb[0]}" Version) (arm64): $valgrind_dir"
}

build() {
  step "build"
  local started
  started=$(date +%s)
  # A compiler cache with a base folder (CCACHE_BASEDIR) hands the compiler a relative --sysroot,
  # which CMake's check of the compiler resolves from another folder: the sysroot's include
  # folders would then not count as the compiler's own, and the C++ headers break when they come
  # back as -isystem. The check runs without the base folder; the build keeps it.
  CCACHE_BASEDIR= cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" >/dev/null
  cmake --build "$builddir" -j "$jobs" --target qor qor_tests
  echo "built in $(seconds_since "$started"): $builddir"
}

# Whether arm64 programs started by other programs reach the emulator; sets it up when it can.
binfmt_ready() {
  local dir=/proc/sys/fs/binfmt_misc
  if [ ! -e "$dir/register" ]; then
    if mount -t binfmt_misc binfmt_misc "$dir" 2>/dev/null; then
      echo "mounted binfmt_misc on $dir"
    fi
  fi
  if [ -e "$dir/register" ] && [ ! -e "$dir/qemu-aarch64" ] && [ -f /usr/lib/binfmt.d/qemu-aarch64.conf ]; then
    # Debian's own entry for the emulator ("F": the kernel opens it now, so it works in any mount namespace).
    if cat /usr/lib/binfmt.d/qemu-aarch64.conf >"$dir/register" 2>/dev/null; then
      echo "registered qemu-aarch64 with binfmt_misc"
    fi
  fi
  "$builddir/qor" --help >/dev/null 2>&1
}

run_tests() {
  step "test"
  local started excluded
  started=$(date +%s)
  excluded=("${too_slow_tests[@]}")
  if binfmt_ready; then
    echo "binfmt_misc hands arm64 programs to the emulator: the tests that start qor run too"
  else
    echo "binfmt_misc cannot be set up here (not mounted and not mountable, or no permission to register):"
    echo "leaving out the suites that start qor as a child process: ${child_process_suites[*]}"
    local suite
    for suite in "${child_process_suites[@]}"; do excluded+=("^$suite\\."); done
  fi
  echo "left out: ${excluded[*]}"
  local left_out alone
  left_out="$(IFS='|'; echo "${excluded[*]}")"
  alone="$(IFS='|'; echo "${alone_tests[*]}")"
  ctest --test-dir "$builddir" -j "$jobs" --output-on-failure --timeout 600 -E "$left_out|$alone"
  ctest --test-dir "$builddir" --output-on-failure --timeout 600 -R "$alone" -E "$left_out"
  echo "tests in $(seconds_since "$started")"
}

compare() {
  step "compare: qor sim --levels 24, seeds 1 to 3, amd64 against arm64"
  local started
  started=$(date +%s)
  local amd64 scratch seed failed=0
  amd64="$(native_qor "$jobs")"
  scratch="$(mktemp -d)"
  for seed in 1 2 3; do
    "$amd64" sim --seed "$seed" --levels 24 --quiet | without_wall_time >"$scratch/amd64-$seed" &
    "${emulator[@]}" "$builddir/qor" sim --seed "$seed" --levels 24 --quiet | without_wall_time >"$scratch/arm64-$seed" &
  done
  wait
  for seed in 1 2 3; do
    if same_output "amd64 seed $seed" "arm64 seed $seed" "$scratch/amd64-$seed" "$scratch/arm64-$seed"; then
      echo "seed $seed: the same on both ($(grep '^game time' "$scratch/amd64-$seed"))"
    else
      failed=1
    fi
  done
  rm -rf "$scratch"
  echo "compared in $(seconds_since "$started")"
  if [ "$failed" -ne 0 ]; then
    echo "arm64 played another campaign than amd64 (see above)" >&2
    return 1
  fi
}

case "${1:-all}" in
  all) tools; sysroot; build; run_tests; compare ;;
  tools) tools ;;
  sysroot) sysroot ;;
  build) build ;;
  test) run_tests ;;
  compare) compare ;;
  valgrind) arm64_valgrind ;;
  counts)
    shift
    tools; sysroot; arm64_valgrind; build
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs" --target qor
    exec ./scripts/instruction_counts.sh --arm64 "$@" ;;
  run) shift; exec "${emulator[@]}" "$builddir/qor" "$@" ;;
  bench)
    shift
    cmake --build "$builddir" -j "$jobs" --target qor_bench
    exec "${emulator[@]}" "$builddir/qor_bench" "$@" ;;
  *) echo "usage: $0 [all|tools|sysroot|build|test|compare|valgrind|run ARGS...|bench ARGS...|counts [--levels N]]" >&2; exit 2 ;;
esac
