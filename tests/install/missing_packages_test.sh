#!/usr/bin/env bash
# A script that needs Debian packages, run by a user who is not root: it names them, asks sudo
# once, and when sudo will not (or is not there) stops with the apt-get line to run as root.
# Usage: missing_packages_test.sh SOURCE_DIR   (run as root, to become a plain user; else skips)
set -uo pipefail
source_dir=$(realpath "$1")
[ "$(id -u)" -eq 0 ] || { echo "skipped: not root, so no plain user to become"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
# The plain user may not be let into the source tree (a checkout in a private directory): the
# script runs from a copy it can read.
cp "$source_dir/scripts/common.sh" "$scratch/common.sh"
chmod 644 "$scratch/common.sh"
# A sudo that lets nobody in, as for a user without rights.
mkdir "$scratch/refusing"
printf '#!/bin/sh\necho "Sorry, try again." >&2\nexit 1\n' >"$scratch/refusing/sudo"
chmod 755 "$scratch/refusing/sudo"
mkdir "$scratch/no-sudo"
for tool in bash basename id sed; do ln -s "$(command -v "$tool")" "$scratch/no-sudo/$tool"; done
failures=0
for case in refusing no-sudo; do
  path=$scratch/$case
  [ "$case" = no-sudo ] || path=$path:/usr/bin:/bin
  out=$(cd /tmp && setpriv --reuid=65534 --regid=65534 --clear-groups env PATH="$path" \
        bash -c '. "$1/common.sh"; require_root_or_sudo --no-install-recommends clang-16 wine' \
        test "$scratch" 2>&1)
  status=$?
  for wanted in "these Debian packages are missing: clang-16 wine" \
                "  apt-get update && apt-get install -y --no-install-recommends clang-16 wine"; do
    grep -qF "$wanted" <<<"$out" ||
      { echo "FAIL ($case): no line '$wanted' in: $out"; failures=$((failures + 1)); }
  done
  [ $status -eq 1 ] || { echo "FAIL ($case): status $status, not 1"; failures=$((failures + 1)); }
  [ "$(grep -c 'Sorry, try again' <<<"$out")" -le 1 ] ||
    { echo "FAIL ($case): sudo was asked more than once: $out"; failures=$((failures + 1)); }
done
[ $failures -eq 0 ] || exit 1
echo "missing packages named, and the apt-get line given"
