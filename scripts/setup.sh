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
. scripts/script_steps.sh
install_missing --update "${packages[@]}"
echo "setup: every package present"
./scripts/recast_source.sh
