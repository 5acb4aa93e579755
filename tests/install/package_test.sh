#!/usr/bin/env bash
# Checks a built Debian package as an operator meets it: its contents, lintian, the gate
# unpacked, and the package installed with dpkg into a scratch root of its own and removed
# again. Only when asked (TOLLVANE_SYSTEM_INSTALL=1, as root) is it also installed onto this
# machine itself and removed.
# Usage: package_test.sh PACKAGE.deb
set -euo pipefail
package=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tollvane-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

[ "$(dpkg-deb -f "$package" Package)" = tollvane ] || fail "the package is not named tollvane"
[ "$(dpkg-deb -f "$package" Version)" = 1.10 ] || fail "the package does not carry version 1.10"
grep -q 'libc6' <<<"$(dpkg-deb -f "$package" Depends)" || fail "the package does not depend on libc6"

dpkg-deb -c "$package" | awk '{print $NF}' | sed 's|^\./||' >"$scratch/contents"
for file in usr/bin/tollvane usr/bin/morvel-demo usr/bin/tollvane-record usr/lib/libmorvel.a \
    usr/include/morvel/kit/Morvel.hpp usr/lib/cmake/Morvel/MorvelConfig.cmake \
    usr/lib/cmake/Morvel/MorvelConfigVersion.cmake usr/share/man/man1/tollvane.1.gz \
    usr/share/man/man1/morvel-demo.1.gz usr/share/man/man1/tollvane-record.1.gz \
    usr/share/doc/tollvane/copyright usr/share/doc/tollvane/changelog.gz \
    usr/share/doc/tollvane/README.md usr/share/lintian/overrides/tollvane; do
  grep -qx "$file" "$scratch/contents" || fail "the package lacks $file"
done

if command -v lintian >/dev/null; then
  lintian --fail-on error --allow-root "$package" || fail "lintian reports errors"
else
  echo "lintian is not installed: not run"
fi

run_help() { # ROOT: the gate installed there answers /?
  local output
  output=$(cd "$scratch" && "$1/usr/bin/tollvane" '/?' | tr -d '\r') || fail "tollvane /? from the package did not end with 0"
  grep -qx 'Tollvane v1.10' <<<"$output" || fail "tollvane /? from the package shows no banner: $output"
}
dpkg-deb -x "$package" "$scratch/root"
run_help "$scratch/root"
# The BBS starts the gate once per caller; the package must keep it static.
if readelf -l "$scratch/root/usr/bin/tollvane" | grep -q 'Requesting program interpreter'; then
  fail "the packaged gate is linked dynamically"
fi
# dpkg itself, into a root that holds nothing but an empty package database: the package's
# own files land and go, whatever this machine has installed. Its dependency (libc) is not in
# that root, so it is let through.
root=$scratch/dpkg-root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --log=/dev/null --force-depends)
[ "$(id -u)" -eq 0 ] || dpkg_root+=(--force-not-root --force-bad-path)
if "${dpkg_root[@]}" -i "$package" >"$scratch/dpkg.log" 2>&1; then
  run_help "$root"
  [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Status}' tollvane)" = "install ok installed" ] ||
    fail "dpkg --root does not list tollvane as installed"
  "${dpkg_root[@]}" -r tollvane >>"$scratch/dpkg.log" 2>&1 || fail "dpkg --root -r failed: $(cat "$scratch/dpkg.log")"
  left=$(cd "$root" && find . -path ./var -prune -o -type f -print | tr '\n' ' ')
  [ -z "$left" ] || fail "files left after dpkg -r in the scratch root: $left"
else
  fail "dpkg --root -i failed: $(cat "$scratch/dpkg.log")"
fi

if [ "${TOLLVANE_SYSTEM_INSTALL:-0}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
  if dpkg-query -W tollvane >/dev/null 2>&1; then
    echo "tollvane is installed on this machine already: the install onto it is not tried"
  else
    dpkg -i "$package" >/dev/null || fail "dpkg -i failed"
    run_help ""
    dpkg -r tollvane >/dev/null || fail "dpkg -r failed"
    [ ! -e /usr/bin/tollvane ] || fail "/usr/bin/tollvane is still there after dpkg -r"
  fi
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "package: contents, lintian, install and removal all good"
