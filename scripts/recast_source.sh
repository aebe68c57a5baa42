#!/usr/bin/env bash
# Fetches Debian's source package of the navigation library (recastnavigation) into
# build/deps/recastnavigation/source, once: the build compiles Recast, Detour and DetourCrowd from
# it with the game's own floating-point rules, the same on every CPU (cmake/recast_from_source.cmake).
# With the source there, this does nothing, so a rebuild fetches nothing (scripts/debian_source.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian_source.sh
debian_source recastnavigation
