#!/usr/bin/env bash
# Builds the programs and the Debian package of them, and prints the package's path.
# Usage: scripts/package.sh        (the package lands in build/default/)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2
command -v dpkg-shlibdeps >/dev/null || {
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q dpkg-dev >&2
}
rm -f build/default/tollvane_*.deb
log=$(mktemp)
if ! { cmake --preset default && cmake --build --preset default && (cd build/default && cpack -G DEB); } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "The package could not be built; see above." >&2
  exit 1
fi
rm -f "$log"
ls "$PWD"/build/default/tollvane_*.deb
