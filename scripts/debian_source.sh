# Sourced by scripts that build a library from Debian's source package with the game's own flags.
# The deb-src lines live in a private apt configuration under build/deps/apt-src (see
# scripts/private_apt.sh): the host's sources and package lists are left as they are. The
# unpacked source is kept under build/deps/PACKAGE/source, so a rebuild fetches nothing.
#
#   debian_source PACKAGE   fetches and unpacks PACKAGE's source once; prints where it is

debian_source() {
  local package="$1" root target download
  root="$PWD/build/deps"
  target="$root/$package/source"
  if [ -f "$target/.qor-unpacked" ]; then
    echo "$package source: $target"
    return 0
  fi
  command -v dpkg-source >/dev/null || {
    echo "$package source: dpkg-source is missing (Debian package dpkg-dev; scripts/setup.sh installs it)" >&2
    return 1
  }
  . scripts/private_apt.sh
  echo "$package source: fetching Debian's source package through the deb-src list of build/deps/apt-src" \
       "(the host's apt sources are not changed)"
  private_apt_setup "$root/apt-src" "$(dpkg --print-architecture)" deb-src
  private_apt "$root/apt-src" update >/dev/null
  download="$root/$package/download"
  rm -rf "$download" "$target"
  mkdir -p "$download"
  (cd "$download" && private_apt "$root/apt-src" source --download-only "$package" >/dev/null)
  local dsc=("$download"/*.dsc)
  # dpkg-source checks the pieces against the .dsc (which apt checked against the archive's
  # signed index) and applies Debian's patches.
  if ! dpkg-source --no-copy -x "${dsc[0]}" "$target" >"$download/unpack.log" 2>&1; then
    cat "$download/unpack.log" >&2
    return 1
  fi
  basename "${dsc[0]}" .dsc >"$target/.qor-unpacked"
  echo "$package source: $target ($(cat "$target/.qor-unpacked"))"
}
