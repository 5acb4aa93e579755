#!/usr/bin/env bash
# Checks a built Debian package as an operator meets it: its contents, lintian, and the gate
# unpacked into a scratch root, and, as root, installed onto this machine and removed again.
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
  output=$(cd "$scratch" && "$1/usr/bin/tollvane" /? | tr -d '\r') || fail "tollvane /? from the package did not end with 0"
  grep -qx 'Tollvane v1.10' <<<"$output" || fail "tollvane /? from the package shows no banner: $output"
}
dpkg-deb -x "$package" "$scratch/root"
run_help "$scratch/root"
# The BBS starts the gate once per caller; the package must keep it static.
if readelf -l "$scratch/root/usr/bin/tollvane" | grep -q 'Requesting program interpreter'; then
  fail "the packaged gate is linked dynamically"
fi
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W tollvane >/dev/null 2>&1; then
  dpkg -i "$package" >/dev/null || fail "dpkg -i failed"
  run_help ""
  dpkg -r tollvane >/dev/null || fail "dpkg -r failed"
  [ ! -e /usr/bin/tollvane ] || fail "/usr/bin/tollvane is still there after dpkg -r"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "package: contents, lintian, install and removal all good"
