#!/usr/bin/env bash
# Every script answers -h and --help with what it does and how to call it, at once: nothing
# built, installed or run.
# Usage: scripts_help_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$(realpath "$1")
failures=0
for script in "$source_dir"/scripts/*.sh; do
  name=$(basename "$script")
  [ "$name" != common.sh ] || continue # sourced, never run
  for word in -h --help; do
    out=$(cd /tmp && timeout 10 bash "$script" "$word" 2>&1)
    status=$?
    first=$(sed -n 2p "$script" | sed 's/^# \{0,1\}//')
    if [ $status -ne 0 ] || [ "$(head -n 1 <<<"$out")" != "$first" ]; then
      echo "FAIL $name $word: status $status, first line: $(head -n 1 <<<"$out")"
      failures=$((failures + 1))
    fi
  done
done
[ $failures -eq 0 ] || exit 1
echo "every script answered -h and --help"
