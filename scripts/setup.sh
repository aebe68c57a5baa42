#!/usr/bin/env bash
# Installs every Debian package the project needs and fetches the navigation library's source
# (scripts/recast_source.sh). Safe to run again: apt-get skips what is there, the source is kept.
# With --test it adds what only the test run needs (matplotlib for the balance report's plots,
# chromium for the web page's browser test).
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config git dpkg-dev
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri
  librecast-dev libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libstb-dev
  libfmt-dev libspdlog-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth
)
if [ "${1:-}" = "--test" ]; then packages+=(python3-matplotlib chromium); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
else
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
./scripts/recast_source.sh
