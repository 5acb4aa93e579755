#!/usr/bin/env bash
# The Windows tests that need a console of their own (Windows_Kit.*), run on a pseudo-terminal,
# where wine gives a program a real console, rather than on ctest's pipes, where they skip.
# Usage: on_a_terminal_test.sh WINDOWS_TEST_PROGRAM WINE_RUN
# Status 77 (skipped) where no terminal can be made, or the console takes no modes.
set -uo pipefail
program=$(realpath -m "$1")
wine_run=$(realpath -m "$2")
command -v script >/dev/null || { echo "no script(1) to make a terminal with"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tollvane-console-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
script -qec "'$wine_run' '$program' --gtest_filter='Windows_Kit.*' --gtest_output=xml:result.xml" \
  /dev/null >screen.txt 2>&1
if [ ! -f result.xml ]; then
  echo "the tests wrote no result; their screen:"
  tr -cd '[:print:]\n' <screen.txt | tail -20
  exit 1
fi
grep -o '<testcase name="[^"]*"[^>]*result="[^"]*"' result.xml | sed 's/ status=.*result=/ /'
grep -q '<failure' result.xml && { echo "a test failed:"; grep -A3 '<failure' result.xml; exit 1; }
grep -q 'result="skipped"' result.xml && { echo "skipped on the terminal too"; exit 77; }
grep -q '<testcase' result.xml || { echo "no test ran"; exit 1; }
echo "every console test passed on a terminal"
