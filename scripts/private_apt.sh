# Sourced by scripts that fetch Debian packages without touching the host's package database:
# an apt of our own under build/, with its own sources, state folder and cache. The host's
# apt.conf.d still applies (a proxy configured there keeps working), but the host's sources,
# lists, pinning and dpkg status are never read or written. The dpkg status is empty, so a
# download takes every dependency, as a fresh system of that architecture would.
#
#   private_apt_setup DIR ARCH TYPES   write DIR/apt.conf for ARCH with sources of TYPES
#                                      ("deb" or "deb-src")
#   private_apt DIR ARGS...            apt-get ARGS with that configuration
#   private_apt_fresh DIR ARCH TYPES   the setup, fresh package lists and an empty download cache

private_apt_setup() {
  local dir="$1" arch="$2" types="$3" suite
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  mkdir -p "$dir/state/lists/partial" "$dir/cache/archives/partial" "$dir/sources.list.d" "$dir/preferences.d"
  [ -e "$dir/state/status" ] || : >"$dir/state/status"
  : >"$dir/sources.list"
  cat >"$dir/sources.list.d/debian.sources" <<EOF
Types: $types
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: $types
URIs: http://deb.debian.org/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  cat >"$dir/apt.conf" <<EOF
Dir::State "$dir/state";
Dir::State::status "$dir/state/status";
Dir::Cache "$dir/cache";
Dir::Etc::SourceList "$dir/sources.list";
Dir::Etc::SourceParts "$dir/sources.list.d";
Dir::Etc::Preferences "$dir/preferences";
Dir::Etc::PreferencesParts "$dir/preferences.d";
APT::Architecture "$arch";
APT::Architectures { "$arch"; };
APT::Install-Recommends "false";
APT::Install-Suggests "false";
Acquire::Languages "none";
EOF
  # As root, apt would hand downloads to its _apt user, who cannot write into build/.
  if [ "$(id -u)" -eq 0 ]; then echo 'APT::Sandbox::User "root";' >>"$dir/apt.conf"; fi
}

private_apt() {
  local dir="$1"
  shift
  APT_CONFIG="$dir/apt.conf" DEBIAN_FRONTEND=noninteractive apt-get -q "$@"
}

private_apt_fresh() {
  private_apt_setup "$@"
  private_apt "$1" update >/dev/null
  private_apt "$1" clean
}
