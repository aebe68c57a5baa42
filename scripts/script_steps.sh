# Sourced by the build scripts for what they share: Debian packages installed when missing,
# step banners and their times, the native build they compare against, and the comparison of
# two runs' output.
#
#   install_missing [--update] PACKAGE...   apt-get install the packages dpkg does not list as
#                                           installed (through sudo when not root); --update
#                                           refreshes the package lists first, when anything is
#                                           missing (setup does, once; later steps need not)
#   step TEXT                               a banner, named by $step_prefix
#   seconds_since START                     "N s" since START (from date +%s)
#   without_wall_time                       a filter: a run's summary without its one line that
#                                           may differ from run to run
#   native_qor JOBS                         the path of the native release qor, built if missing
#   same_output LABEL_A LABEL_B A B         diff of the files A and B (nonzero when they differ)

install_missing() {
  local update=0 package missing=()
  if [ "${1:-}" = --update ]; then update=1; shift; fi
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  if [ "$update" -eq 1 ]; then "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update; fi
  # Without recommends: emscripten's would conflict with the installed node's npm, and the cross
  # compiler's would upgrade host packages.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

step() { printf '\n== %s: %s\n' "${step_prefix:-qor}" "$*"; }
seconds_since() { echo "$(($(date +%s) - $1)) s"; }
without_wall_time() { grep -v '^wall time'; }

native_qor() {
  local exe="$PWD/build/release/qor"
  if [ ! -x "$exe" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$1" --target qor >&2
  fi
  echo "$exe"
}

same_output() {
  diff -u --label "$1" --label "$2" "$3" "$4"
}
