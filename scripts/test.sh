#!/usr/bin/env bash
# Builds and runs the whole test suite, normally and under AddressSanitizer + UBSan, and the
# Windows build (mingw-w64) under wine.
# Usage: scripts/test.sh [default|sanitize|windows]...   (all three when none is named; the
#   Windows build also runs whenever default is named, since it is compared with that build)
#   Every run ends with twenty seconds of every fuzz target (clang is installed for it when
#   missing), and with default named, the Debian package and its checks; then one summary line.
#   The tests that skipped are listed after each build's run, each with its reason.
#   TOLLVANE_WINDOWS=0        leave the Windows build out unless it is named
#   TOLLVANE_FUZZ_SECONDS=N   seconds of each fuzz target (20)
#   TOLLVANE_SYSTEM_INSTALL=1 as root, also install the Debian package onto this machine and
#                             remove it again; otherwise it is installed into a scratch root
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
answer_help "$@"

# The tests of the last ctest run in a build that skipped, each with the reason it gave (ctest
# itself shows only "Skipped").
show_skips() {
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
       /: Skipped$/ { getline reason; printf "  skipped %s: %s\n", name, reason }' "$log"
}
scripts/setup.sh

# The install and package checks render manual pages and build and inspect a Debian package.
tools=()
command -v groff >/dev/null || tools+=(groff-base)
command -v man >/dev/null || tools+=(man-db)
command -v dpkg-shlibdeps >/dev/null || tools+=(dpkg-dev)
command -v lintian >/dev/null || tools+=(lintian)
# The example door is played through a real telnet client.
command -v telnet >/dev/null || tools+=(telnet)
[ ${#tools[@]} -eq 0 ] || install_packages --no-install-recommends "${tools[@]}"

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default sanitize windows)
windows=0
if [[ " ${presets[*]} " == *" windows "* ]] ||
  { [[ " ${presets[*]} " == *" default "* ]] && [ "${TOLLVANE_WINDOWS:-1}" != 0 ]; }; then
  windows=1
fi

for preset in "${presets[@]}"; do
  [ "$preset" != windows ] || continue # below, once the POSIX build is there to compare with
  echo "=== $preset ==="
  step "Configuring and building the $preset build (a first build takes a few minutes)"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  step "Running the $preset tests (ctest)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset "$preset" -j "$(nproc)"
  show_skips "build/$preset"

  # As root, file permissions stop nothing, so the tests that need them skip. Run those once
  # more as an unprivileged user, where the host allows it: from a copy of the test program in
  # a directory of its own, since the checkout's path may be closed to that user.
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    spot=$(mktemp -d)
    cp "build/$preset/tests/morvel_tests" "$spot/"
    chmod 755 "$spot"
    if (cd "$spot" && "${as_nobody[@]}" test -x ./morvel_tests); then
      echo "=== $preset: permission tests as an unprivileged user ==="
      (cd "$spot" && TMPDIR=/tmp "${as_nobody[@]}" ./morvel_tests \
        --gtest_filter='*unreadable*:*without_write_permission*:*read_only*')
    fi
    rm -rf "$spot"
  fi
done

# The Windows build from the same sources, its tests under wine (mingw-w64 and wine are
# installed when missing), and its gate compared byte for byte with the POSIX build's.
if [ $windows -eq 1 ]; then
  echo "=== windows ==="
  tools=()
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || tools+=(g++-mingw-w64-x86-64-posix)
  command -v wine >/dev/null || tools+=(wine wine64)
  [ -f /usr/src/googletest/CMakeLists.txt ] || tools+=(googletest)
  [ ${#tools[@]} -eq 0 ] || install_packages --no-install-recommends "${tools[@]}"
  step "Starting wine for the Windows tests (a new wine prefix takes about ten seconds)"
  scripts/wine-run.sh --start
  trap 'scripts/wine-run.sh --stop' EXIT
  step "Configuring and building the windows build (mingw-w64, static; a first build takes a few minutes)"
  cmake --preset windows >/dev/null
  cmake --build --preset windows
  step "Running the windows tests under wine (ctest; about half a minute)"
  ctest --preset windows -j "$(nproc)"
  show_skips build/windows
  scripts/wine-run.sh --stop
  trap - EXIT
fi

# The Debian package once, from the normal build: the sanitizers' runtimes are no part of it.
if [[ " ${presets[*]} " == *" default "* ]]; then
  echo "=== Debian package ==="
  package=$(scripts/package.sh)
  step "Checking the package: contents, lintian (slow: half a minute or more), an install"
  tests/install/package_test.sh "$package"
fi

# About twenty seconds of every fuzz target, all at once (clang is installed when missing), so a
# reader that crashes on its first odd input cannot land; scripts/fuzz.sh runs them for longer.
echo "=== fuzz ==="
step "Fuzzing (clang is installed when missing: about 136 MB to download)"
scripts/fuzz.sh "${TOLLVANE_FUZZ_SECONDS:-20}"

# Reached only when every step passed (set -e ends the script at the first that fails).
passed=()
for preset in "${presets[@]}"; do
  [ "$preset" = windows ] || passed+=("$preset")
done
[ $windows -eq 0 ] || passed+=(windows)
[[ " ${presets[*]} " != *" default "* ]] || passed+=(package)
passed+=(fuzzing)
echo "==> all passed: ${passed[*]}"
