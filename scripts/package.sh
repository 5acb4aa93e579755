#!/usr/bin/env bash
# Builds the programs and the Debian package of them, and prints the package's path on
# standard output (everything else goes to standard error).
# Usage: scripts/package.sh        (the package lands in build/default/)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
answer_help "$@"
scripts/setup.sh >&2
command -v dpkg-shlibdeps >/dev/null || install_packages dpkg-dev
rm -f build/default/tollvane_*.deb
step "Configuring (cmake --preset default)"
cmake --preset default >/dev/null
step "Building the programs (a first build compiles the whole kit and the tests)"
if ! cmake --build --preset default >&2; then
  echo "The build failed; see above." >&2
  exit 1
fi
step "Packing the Debian package (cpack -G DEB)"
log=$(mktemp)
if ! (cd build/default && cpack -G DEB) >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "The package could not be built; see above." >&2
  exit 1
fi
rm -f "$log"
ls "$PWD"/build/default/tollvane_*.deb
