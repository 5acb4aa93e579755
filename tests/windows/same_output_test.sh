#!/usr/bin/env bash
# The Windows gate (under wine) and the POSIX gate, given the same record, words, keys and
# settings on pipes, must write the same bytes, end with the same status and leave the same
# record behind.
# Usage: same_output_test.sh POSIX_BUILD_DIR WINDOWS_BUILD_DIR WINE_RUN
# Status 77 (skipped) when the POSIX build is not there.
set -uo pipefail
posix_build=$(realpath -m "$1")
windows_build=$(realpath -m "$2")
wine_run=$(realpath -m "$3")
posix_gate=$posix_build/tollvane
windows_gate=$windows_build/tollvane.exe
record_tool=$posix_build/tollvane-record
if [ ! -x "$posix_gate" ] || [ ! -x "$record_tool" ]; then
  echo "no POSIX build at $posix_build: nothing to compare with"
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tollvane-same-XXXXXX")
mounts=()
trap 'for m in "${mounts[@]}"; do umount "$m"; done; rm -rf "$scratch"' EXIT
failures=0

# compare NAME CENTS|none KEYS SILENCE ENV... -- WORDS...
#   KEYS are printf(1) text; SILENCE holds the input open that many seconds after the keys;
#   an ENV of --fsize=BYTES runs both gates under that file-size limit; --full-disk puts each
#   node on a small file system of its own, filled up after the record is made (skipped where
#   no file system can be mounted).
compare() {
  local name=$1 cents=$2 keys=$3 silence=$4
  shift 4
  local settings=() limit=() full=0
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
    --fsize=*) limit=(prlimit "$1" --) ;;
    --full-disk) full=1 ;;
    *) settings+=("$1") ;;
    esac
    shift
  done
  shift
  local side
  for side in posix windows; do
    local node=$scratch/$name/$side
    mkdir -p "$node"
    if [ $full -eq 1 ]; then
      if ! mount -t tmpfs -o size=64k,mode=0755 tmpfs "$node" 2>/dev/null; then
        echo "skip $name: no small file system can be mounted here"
        umount "$scratch/$name/posix" 2>/dev/null
        return 0
      fi
      mounts+=("$node")
    fi
    [ "$cents" = none ] || "$record_tool" make "$node/UserRec.Bin" "$cents" >/dev/null
    [ $full -eq 0 ] || dd if=/dev/zero of="$node/filler" bs=4k 2>/dev/null
    local gate=("$posix_gate")
    [ $side = windows ] && gate=("$wine_run" "$windows_gate")
    ( # both gates at once
      cd "$node" || exit 99
      { printf "$keys"; sleep "$silence"; } |
        env "${settings[@]}" "${limit[@]}" "${gate[@]}" "$@" >"$node.out" 2>"$node.err"
      echo $? >"$node.status"
    ) &
  done
  wait
  local here=$scratch/$name
  [ $full -eq 0 ] || rm -f "$here/posix/filler" "$here/windows/filler"
  # A log line names its process and its node, and its seconds may differ: the rest must not.
  local log
  for log in "$here"/*/gate.log; do
    [ -f "$log" ] || continue
    sed -E -i 's/T[0-9]{2}:[0-9]{2}:[0-9]{2}/T--:--:--/; s/ pid=[0-9]+/ pid=-/; s/ node=[^ ]+/ node=-/' "$log"
  done
  if [ ! -s "$here/posix.out" ]; then
    echo "FAIL $name: the POSIX gate wrote nothing: $(head -c 200 "$here/posix.err")"
    failures=$((failures + 1))
  elif ! cmp -s "$here/posix.out" "$here/windows.out"; then
    echo "FAIL $name: the output differs"
    diff <(od -c "$here/posix.out") <(od -c "$here/windows.out") | head -20
    failures=$((failures + 1))
  elif ! cmp -s "$here/posix.status" "$here/windows.status"; then
    echo "FAIL $name: status $(cat "$here/posix.status") on POSIX, $(cat "$here/windows.status") on Windows"
    failures=$((failures + 1))
  elif ! diff -r "$here/posix" "$here/windows" >/dev/null; then
    echo "FAIL $name: the node differs afterwards"
    diff -r "$here/posix" "$here/windows" | head -5
    failures=$((failures + 1))
  elif ! cmp -s "$here/posix.err" "$here/windows.err"; then
    echo "FAIL $name: standard error differs"
    diff "$here/posix.err" "$here/windows.err" | head -5
    failures=$((failures + 1))
  else
    echo "same: $name ($(wc -c <"$here/posix.out") bytes, status $(cat "$here/posix.status"))"
  fi
}

compare paid 500 'y\r' 0 --
compare paid_crlf 500 'Y\r\n' 0 --
compare declined 500 '\r' 0 --
compare asked_again 500 'x\rn\r' 0 --
compare short 0 '\r' 0 --
compare cost_word 10000 'y\r' 0 -- 250
compare week_of_costs 500 'y\r' 0 -- 1 2 3 4 5 6 7
compare bad_word 500 'y\r' 0 -- 1.50 "two words"
compare credit 500 'T\r' 0 -- -250
compare editing 500 'ab\b\b\x7fy\r' 0 --
compare telnet 500 '\377\373\001y\r\000' 0 --
compare missing none 'y\r' 0 --
compare missing_status none 'y\r' 0 TOLLVANE_ERROR_STATUS=9 --
compare hang_up 500 '' 0 --
compare hang_up_at_pause 0 '' 0 --
compare idle 500 '' 3 TOLLVANE_IDLE=1 --
compare week_far_east 500 'y\r' 0 'TZ=<+14>-14' -- 1 2 3 4 5 6 7
compare week_far_west 500 'y\r' 0 'TZ=<-12>+12' -- 1 2 3 4 5 6 7
compare logged 500 'y\r' 0 'TZ=<+0530>-0530' TOLLVANE_LOG=gate.log --
compare logged_missing none 'y\r' 0 'TZ=<-0930>+0930' TOLLVANE_LOG=gate.log --
compare size_limit 500 'y\r' 0 --fsize=400 --
compare full_disk 500 'y\r' 0 --full-disk --
compare help 500 '' 0 -- --help
compare version 500 '' 0 -- --version

[ $failures -eq 0 ] || { echo "$failures case(s) differ"; exit 1; }
echo "the Windows gate wrote the POSIX gate's bytes in every case"
