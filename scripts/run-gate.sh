#!/usr/bin/env bash
# Builds the gate and runs it once in a scratch directory against a sample caller's record
# (a balance of $5.00), so you see the whole dialogue and what it does to the record.
# Usage: scripts/run-gate.sh [COST...]      e.g. scripts/run-gate.sh 25 25 25 25 25 50 50
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
answer_help "$@"
scripts/setup.sh
step "Configuring (cmake --preset default)"
cmake --preset default >/dev/null
step "Building tollvane and tollvane-record (a first build compiles the whole kit)"
if ! cmake --build --preset default --target tollvane tollvane-record >&2; then
  echo "The build failed; see above." >&2
  exit 1
fi

bin=build/default
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tollvane-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

"$bin/tollvane-record" make "$scratch/UserRec.Bin" 500
echo "Sample record made: $("$bin/tollvane-record" show "$scratch/UserRec.Bin")"
echo "Running: tollvane $* (in $scratch)"
echo "-----------------------------------------------------------------------"

status=0
(cd "$scratch" && "$OLDPWD/$bin/tollvane" "$@") || status=$?

echo
echo "-----------------------------------------------------------------------"
case $status in
  0) meaning="paid, or help shown, record missing, or an error report" ;;
  1) meaning="balance below the cost: refused" ;;
  2) meaning="the caller declined" ;;
  *) meaning="unexpected" ;;
esac
echo "Exit status: $status ($meaning)"
echo "Record now:  $("$bin/tollvane-record" show "$scratch/UserRec.Bin")"
