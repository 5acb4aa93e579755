#!/usr/bin/env bash
# FileMV's Scan and Copy_File on a 1 GiB text file, against grep and cp in the same run.
# Prints each time (the fastest of three runs), the ratio to the tool, and the peak memory
# (maximum resident set) of each. Goals: ratios at most 1.5, peak memory under 8 MB.
# Usage: bench/scan_copy.sh [SIZE_MIB]     (after a build: build/default/bench/filemv_bench)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=build/default/bench/filemv_bench
[ -x "$bench" ] || { echo "build first: cmake --build --preset default" >&2; exit 1; }
size_mib=${1:-1024}
work=$(mktemp -d "${TMPDIR:-/tmp}/scan-copy-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Lines of a BBS's text files: words, numbers and punctuation of varying lengths, some long.
python3 - "$work/big.txt" "$size_mib" <<'PY'
import random, sys
path, size = sys.argv[1], int(sys.argv[2]) << 20
random.seed(4)
words = ("the caller door board message file upload download sysop node conference "
         "area bulletin time credit balance cost paid free menu chat page mail reply "
         "quote from to subject date 1998 12:45 #3 (new) -- ok? yes! ANSI ASCII").split()
lines = []
for _ in range(20000):
    n = random.choice((0, 3, 8, 12, 20, 40, 70))
    lines.append(" ".join(random.choice(words) for _ in range(n)))
block = ("\n".join(lines) + "\n").encode()
needle_line = b"near the end: the Quetzal-Passage-7731 marker\n"
with open(path, "wb") as f:
    written = 0
    while written + len(block) < size - (1 << 20):
        f.write(block); written += len(block)
    f.write(block[: (size - written) - (1 << 19)])
    f.write(b"\n" + needle_line)
    f.write(block[: 1 << 18])
PY
needle="Quetzal-Passage-7731"
folded="quetzal-passage-7731"

measure() { # label command...: the fastest of three runs as "seconds peak_kib", and the output
  local label=$1; shift
  for run in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/$label.$run" "$@" >"$work/$label.out"
  done
  sort -n "$work/$label".[123] | head -1 >"$work/$label.time"
}
seconds() { cut -d' ' -f1 "$work/$1.time"; }
peak() { cut -d' ' -f2 "$work/$1.time"; }

cat "$work/big.txt" >/dev/null # both sides start from the page cache
export LC_ALL=C                # grep without multibyte case rules
measure grep grep -F -b -o -m1 "$needle" "$work/big.txt"
measure scan "$bench" scan "$work/big.txt" "$needle"
measure grepi grep -i -F -b -o -m1 "$folded" "$work/big.txt"
measure scani "$bench" scan "$work/big.txt" "$folded" nocase
measure cp cp "$work/big.txt" "$work/cp.txt"
rm -f "$work/cp.txt"
# The same destination each run, so each copy replaces the last as cp's did.
measure copy "$bench" copy "$work/big.txt" "$work/copy.txt"

# grep's byte offset less the line ends before it, plus one, is Scan's position.
offset=$(cut -d: -f1 "$work/grep.out")
line_ends=$(head -c "$offset" "$work/big.txt" | tr -cd '\n' | wc -c)
expected=$((offset - line_ends + 1))
echo "file: $(($(stat -c %s "$work/big.txt") >> 20)) MiB, needle at byte $offset"
for case in "scan:grep:case-sensitive" "scani:grepi:without case"; do
  IFS=: read -r ours theirs what <<<"$case"
  got=$(cat "$work/$ours.out")
  verdict=$([ "$got" = "$expected" ] && echo "agrees with grep" || echo "DIFFERS from grep ($expected)")
  printf "Scan %-16s %6.2f s  grep %6.2f s  ratio %5.2f  peak %6d KiB (grep %d KiB)  result %s, %s\n" \
    "$what" "$(seconds "$ours")" "$(seconds "$theirs")" \
    "$(echo "$(seconds "$ours") / $(seconds "$theirs")" | bc -l)" "$(peak "$ours")" "$(peak "$theirs")" \
    "$got" "$verdict"
done
printf "Copy_File %21s %6.2f s  cp   %6.2f s  ratio %5.2f  peak %6d KiB (cp %d KiB)  %d bytes written\n" \
  "" "$(seconds copy)" "$(seconds cp)" "$(echo "$(seconds copy) / $(seconds cp)" | bc -l)" \
  "$(peak copy)" "$(peak cp)" "$(stat -c %s "$work/copy.txt")"
