# shellcheck shell=bash
# Shared by the scripts (sourced): progress lines, and installing Debian packages as root,
# through sudo when we are not root and it is there, or else saying what to run.

# One line before a step that may take a while, on standard error so that a script's own output
# (package.sh prints the package's path) stays clean.
step() {
  echo "==> $*" >&2
}

# The download and disk size of installing the packages with what they pull in, from the
# package lists (empty when apt cannot tell).
package_sizes() {
  local names
  names=$(apt-get install -s -qq "$@" 2>/dev/null | awk '/^Inst/ {print $2}') || return 0
  [ -n "$names" ] || return 0
  # shellcheck disable=SC2086
  apt-cache show --no-all-versions $names 2>/dev/null |
    awk '/^Size:/ {d += $2} /^Installed-Size:/ {i += $2}
         function size(bytes) {return bytes >= 1e6 ? sprintf("%d MB", bytes / 1e6 + 0.5) : sprintf("%d kB", bytes / 1e3 + 0.5)}
         END {if (d > 0) printf "about %s to download, %s on disk", size(d), size(i * 1e3)}'
}

# Names the missing packages, then makes sure they can be installed: as root, or through sudo
# once it has let us in (one password question, when it asks); else stops with the apt-get line
# to run as root.
# require_root_or_sudo [--no-install-recommends] PACKAGE...
require_root_or_sudo() {
  [ "$(id -u)" -ne 0 ] || return 0
  local options=()
  if [ "${1:-}" = --no-install-recommends ]; then
    options+=("$1")
    shift
  fi
  echo "$(basename "$0"): these Debian packages are missing: $*" >&2
  if command -v sudo >/dev/null; then
    sudo -n true 2>/dev/null && return 0
    echo "Installing them through sudo, which may ask for your password." >&2
    sudo -v && return 0
    echo "sudo does not let us install them." >&2
  else
    echo "We are not root and there is no sudo." >&2
  fi
  echo "Install them as root, then run this again:" >&2
  echo "  apt-get update && apt-get install -y ${options[*]:+${options[*]} }$*" >&2
  exit 1
}

# install_packages [--no-install-recommends] PACKAGE...
install_packages() {
  require_root_or_sudo "$@"
  local options=()
  if [ "${1:-}" = --no-install-recommends ]; then
    options+=("$1")
    shift
  fi
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  step "Updating the package lists (apt-get update)"
  "${as_root[@]}" apt-get update -q >&2
  local sizes
  sizes=$(package_sizes "${options[@]}" "$@")
  step "Installing $*${sizes:+ ($sizes)}"
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q "${options[@]}" "$@" >&2
}

# -h or --help as the first word: the script's opening comment (what it does, its usage), then
# the end, before anything is built or installed.
answer_help() {
  case "${1:-}" in
  -h | --help)
    sed -n '2,/^[^#]/ s/^# \{0,1\}//p' "$(dirname "${BASH_SOURCE[0]}")/$(basename "$0")"
    exit 0
    ;;
  esac
}
