#!/usr/bin/env bash
# Builds and runs the whole test suite, normally and under AddressSanitizer + UBSan.
# Usage: scripts/test.sh [default|sanitize]...   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default sanitize)

for preset in "${presets[@]}"; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset "$preset" -j "$(nproc)"

  # As root, file permissions stop nothing, so the tests that need them skip. Run those once
  # more as an unprivileged user, where the host allows it.
  tests="build/$preset/tests/morvel_tests"
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null &&
     setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$tests"; then
    echo "=== $preset: permission tests as an unprivileged user ==="
    setpriv --reuid=65534 --regid=65534 --clear-groups "$tests" \
      --gtest_filter='*unreadable*:*without_write_permission*:*read_only*'
  fi
done
