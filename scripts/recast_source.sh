#!/usr/bin/env bash
# Fetches Debian's source package of the navigation library (recastnavigation) into
# build/deps/recastnavigation/source, once: the build compiles Recast, Detour and DetourCrowd from
# it with the game's own floating-point rules, the same on every CPU (cmake/recast_from_source.cmake).
# The deb-src lines live in a private apt configuration under build/deps/apt-src (see
# scripts/private_apt.sh); the host's sources and package lists are left as they are.
# With the source there, this does nothing, so a rebuild fetches nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD/build/deps"
target="$root/recastnavigation/source"
if [ -f "$target/.qor-unpacked" ]; then
  echo "recast source: $target"
  exit 0
fi
command -v dpkg-source >/dev/null || {
  echo "recast source: dpkg-source is missing (Debian package dpkg-dev; scripts/setup.sh installs it)" >&2
  exit 1
}
. scripts/private_apt.sh
private_apt_setup "$root/apt-src" "$(dpkg --print-architecture)" deb-src
private_apt "$root/apt-src" update >/dev/null
download="$root/recastnavigation/download"
rm -rf "$download" "$target"
mkdir -p "$download"
(cd "$download" && private_apt "$root/apt-src" source --download-only recastnavigation >/dev/null)
dsc=("$download"/*.dsc)
# dpkg-source checks the pieces against the .dsc (which apt checked against the archive's signed
# index) and applies Debian's patches.
if ! dpkg-source --no-copy -x "${dsc[0]}" "$target" >"$download/unpack.log" 2>&1; then
  cat "$download/unpack.log" >&2
  exit 1
fi
basename "${dsc[0]}" .dsc >"$target/.qor-unpacked"
echo "recast source: $target ($(cat "$target/.qor-unpacked"))"
