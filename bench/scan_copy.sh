#!/usr/bin/env bash
# FileMV's Scan and Copy_File on a large text file, against grep and cp in the same run.
#
# Every command runs five times, the seven of them taking turns, so that a burst of load on the
# machine falls on both sides of a ratio (after each copy, by cp or by Copy_File, the data is
# synced to disk, untimed, so the next command does not share the machine with its write-back;
# before each command the file is read through, untimed, so that each starts from a warm cache
# even where the host pages out memory left alone for a while);
# each figure is the median of its five runs, timed by
# bench/measured_run.c with the monotonic clock; the peak memory is the largest resident set
# the kernel reports for the process. Each ratio is printed beside its goal. The exit status is
# 1 when an answer is wrong (Scan's position differs from grep's, the copy differs from the
# expected bytes) or a goal is missed, 2 when the script cannot run at all.
#
# The floors are timed beside them: dd reading the file through for Scan, dd copying it in
# 128 KiB pieces and the same flush for Copy_File.
#
# Usage: bench/scan_copy.sh [SIZE_MIB]        (default 1024; build first:
#                                              cmake --preset default && cmake --build --preset default)
# Needs bash, python3, grep, cp and dd; nothing else. A run of 1024 MiB takes about 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=build/default/bench/filemv_bench
measured_run=build/default/bench/measured_run
if [ ! -x "$bench" ] || [ ! -x "$measured_run" ]; then
  echo "build first: cmake --preset default && cmake --build --preset default" >&2
  exit 2
fi
if ! command -v python3 >/dev/null; then
  echo "python3 is needed (Debian/Ubuntu: apt-get install python3)" >&2
  exit 2
fi
size_mib=${1:-1024}
work=$(mktemp -d "${TMPDIR:-/tmp}/scan-copy-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"

LC_ALL=C python3 - "$bench" "$measured_run" "$work" "$size_mib" <<'PY'
import hashlib, os, random, statistics, subprocess, sys

bench, measured_run, work, size_mib = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
big = os.path.join(work, "big.txt")

# Lines of a BBS's text files: words, numbers and punctuation of varying lengths, some longer
# than the copy's 255-character lines; the needle is near the end.
random.seed(4)
words = ("the caller door board message file upload download sysop node conference "
         "area bulletin time credit balance cost paid free menu chat page mail reply "
         "quote from to subject date 1998 12:45 #3 (new) -- ok? yes! ANSI ASCII").split()
lines = []
for _ in range(20000):
    n = random.choice((0, 3, 8, 12, 20, 40, 70))
    lines.append(" ".join(random.choice(words) for _ in range(n)))
block = ("\n".join(lines) + "\n").encode()
size = size_mib << 20
with open(big, "wb") as f:
    written = 0
    while written + len(block) < size - (1 << 20):
        f.write(block)
        written += len(block)
    f.write(block[: max(0, (size - written) - (1 << 19))])
    f.write(b"\nnear the end: the Quetzal-Passage-7731 marker\n")
    f.write(block[: 1 << 18])
needle, folded = "Quetzal-Passage-7731", "quetzal-passage-7731"

def run(argv):
    """Seconds, peak resident KiB and standard output of one run."""
    figures, output = os.path.join(work, "figures"), os.path.join(work, "out")
    with open(output, "wb") as out:
        subprocess.run([measured_run, figures] + argv, stdout=out, check=True)
    with open(figures) as f:
        seconds, kib, status = f.read().split()
    if status != "0":
        sys.exit(f"failed ({status}): {' '.join(argv)}")
    with open(output, "rb") as f:
        return float(seconds), int(kib), f.read().decode(errors="replace").strip()

def warm():
    """Reads the file through, so that the next command finds it in the page cache: a host that
    pages out memory left alone for a while (a reclaim daemon) would otherwise have some of it
    read from the disk by whichever command comes next."""
    with open(big, "rb") as f:
        while f.read(1 << 24):
            pass

commands = {
    "grep": ["grep", "-F", "-b", "-o", "-m1", needle, big],
    "scan": [bench, "scan", big, needle],
    "grepi": ["grep", "-i", "-F", "-b", "-o", "-m1", folded, big],
    "scani": [bench, "scan", big, folded, "nocase"],
    "cp": ["cp", big, os.path.join(work, "cp.txt")],
    # Copy_File flushes its copy (and then the directory) before it replaces the destination, so
    # that a power cut leaves the old file or the new one; cp does neither. The same promise from
    # cp costs its copy and a flush of the copy and of its directory.
    "cpsync": ["sh", "-c", 'cp "$1" "$2" && sync "$2" "$3"', "sh", big,
               os.path.join(work, "cpsync.txt"), work],
    # The same destination each run, so each copy replaces the last as cp's did.
    "copy": [bench, "copy", big, os.path.join(work, "copy.txt")],
    # The floors: reading the file through, as any scan must; and reading it and writing it
    # through the program in pieces of the size Copy_File uses, then the same flush, as any copy
    # that passes the bytes through the program must.
    "read": ["dd", "if=" + big, "of=/dev/null", "bs=128K", "status=none"],
    "ddsync": ["sh", "-c", 'dd if="$1" of="$2" bs=128K status=none && sync "$2" "$3"', "sh",
               big, os.path.join(work, "dd.txt"), work],
}
runs = {name: [] for name in commands}
for _ in range(5):
    for name, argv in commands.items():
        warm()  # every command from a warm cache, untimed
        runs[name].append(run(argv))
        # The gigabyte just written goes to the disk before the next command runs, untimed,
        # so that no command is timed while the kernel writes out another's output.
        if name in ("cp", "cpsync", "copy", "ddsync"):
            os.sync()
seconds = {name: statistics.median(r[0] for r in rs) for name, rs in runs.items()}
peak = {name: max(r[1] for r in rs) for name, rs in runs.items()}
answers = {name: {r[2] for r in rs} for name, rs in runs.items()}

failed = []
# grep's byte offset less the line ends before it, plus one, is Scan's position.
offsets = answers["grep"] | answers["grepi"]
offset = int(next(iter(offsets)).split(":")[0])
with open(big, "rb") as f:
    expected = offset - f.read(offset).count(b"\n") + 1
print(f"file: {os.path.getsize(big) >> 20} MiB, needle at byte {offset}, at character {expected}")
for ours, theirs in (("scan", "grep"), ("scani", "grepi")):
    got = answers[ours]
    if len(offsets) != 1 or got != {str(expected)}:
        failed.append(f"{ours} answered {sorted(got)}, grep says {expected}")

# The copy: every line ended CR LF, lines cut after 255 characters, no CR or Ctrl-Z kept.
digest, length = hashlib.sha256(), 0
def copied_line(line):
    line = line.replace(b"\r", b"").replace(b"\x1a", b"")
    pieces = [line[i:i + 255] for i in range(0, len(line), 255)] or [b""]
    data = b"".join(p + b"\r\n" for p in pieces)
    digest.update(data)
    return len(data)
with open(big, "rb") as f:
    rest = b""
    while chunk := f.read(1 << 24):
        chunk = rest + chunk
        cut = chunk.rfind(b"\n") + 1
        rest = chunk[cut:]
        for line in chunk[:cut].split(b"\n")[:-1]:
            length += copied_line(line)
    # A last line without its line end gets one.
    if rest.replace(b"\r", b"").replace(b"\x1a", b""):
        length += copied_line(rest)
with open(os.path.join(work, "copy.txt"), "rb") as f:
    copied = hashlib.sha256()
    while chunk := f.read(1 << 24):
        copied.update(chunk)
if copied.digest() != digest.digest():
    failed.append(f"the copy ({os.path.getsize(os.path.join(work, 'copy.txt'))} bytes) differs "
                  f"from the expected {length} bytes")

goals = (("Scan with case / grep -F", "scan", "grep", 1.0),
         ("Scan without case / grep -i -F", "scani", "grepi", 0.7),
         ("Scan with case / read", "scan", "read", 1.25),
         ("Scan without case / read", "scani", "read", 1.25),
         ("Copy_File / cp + flush", "copy", "cpsync", 1.3),
         ("Copy_File / dd bs=128K + flush", "copy", "ddsync", 1.2),
         ("Copy_File / cp (no flush)", "copy", "cp", None))
print("every run, in seconds (in the order they ran, interleaved with the other commands):")
for name, rs in runs.items():
    print(f"  {name:7} " + "  ".join(f"{r[0]:6.3f}" for r in rs))
print("medians of 5 interleaved runs, warm cache")
for what, ours, theirs, goal in goals:
    ratio = seconds[ours] / seconds[theirs]
    verdict = "(no goal: cp leaves its copy unflushed)" if goal is None else \
        "ok" if ratio <= goal else "MISSED"
    target = "" if goal is None else f"goal <= {goal:.2f}  "
    print(f"{what:32} {seconds[ours]:6.3f} s vs {seconds[theirs]:6.3f} s  "
          f"ratio {ratio:5.2f}  {target}{verdict}")
    if goal is not None and ratio > goal:
        failed.append(f"{what}: {ratio:.2f} > {goal}")
peak_goal = 4096
for name, tool in (("scan", "grep"), ("scani", "grepi"), ("copy", "cp")):
    verdict = "ok" if peak[name] <= peak_goal else "MISSED"
    print(f"peak memory {name:6} {peak[name]:6d} KiB ({tool} {peak[tool]} KiB)  "
          f"goal <= {peak_goal} KiB  {verdict}")
    if peak[name] > peak_goal:
        failed.append(f"peak memory of {name}: {peak[name]} KiB")
print(f"load after: {' '.join(open('/proc/loadavg').read().split()[:3])}")
for failure in failed:
    print("FAILED:", failure)
sys.exit(1 if failed else 0)
PY
