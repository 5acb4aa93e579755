#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a set time, all at once, then prints the
# executions and findings per target. Exits non-zero when any target found something.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (60 seconds, every target, by default)
#   FUZZ_FORKS=N  runs N processes per target (libFuzzer's fork mode) for longer campaigns.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
answer_help "$@"
seconds=60
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
forks=${FUZZ_FORKS:-0}

# The targets there are, one per fuzz/NAME_fuzz.cpp: a wrong name is told before anything is
# installed or built.
known=()
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  known+=("${name%_fuzz}")
done
for target in "$@"; do
  if [[ " ${known[*]} " != *" $target "* ]]; then
    echo "fuzz.sh: no fuzz target named '$target'; the targets are: ${known[*]}" >&2
    echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
    exit 64
  fi
done

# A clang whose C++ library support covers source_location (15 or later), with libFuzzer.
find_clang() {
  for version in 19 18 17 16 15; do
    if command -v "clang++-$version" >/dev/null &&
       [ -n "$(ls /usr/lib/llvm-$version/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a \
                  /usr/lib/llvm-$version/lib/clang/*/lib/*/libclang_rt.fuzzer.a 2>/dev/null)" ]; then
      echo "$version"
      return 0
    fi
  done
  return 1
}
if ! version=$(find_clang); then
  step "No clang 15 or later with libFuzzer: installing one (clang-16 where the host has it)"
  require_root_or_sudo clang-16 libclang-rt-16-dev
  version=""
  for candidate in 16 19 15; do
    # Older releases keep the fuzzing runtime inside the clang package itself.
    if (install_packages "clang-$candidate" "libclang-rt-$candidate-dev") ||
       (install_packages "clang-$candidate"); then
      version=$(find_clang) && break
    fi
  done
  [ -n "$version" ] || { echo "fuzz.sh: no clang 15 or later with libFuzzer could be installed" >&2; exit 1; }
fi

step "Configuring the fuzz build with clang-$version"
# A build directory configured with another compiler (by hand, say) is configured afresh:
# CMake cannot change the compiler of a build it has.
fresh=()
if [ -f build/fuzz/CMakeCache.txt ] &&
   ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-$version" build/fuzz/CMakeCache.txt; then
  fresh=(--fresh)
fi
cmake --preset fuzz "${fresh[@]}" -DCMAKE_C_COMPILER="clang-$version" -DCMAKE_CXX_COMPILER="clang++-$version" >/dev/null
step "Building the fuzz targets (a first build compiles the whole kit with clang)"
cmake --build --preset fuzz

# The longest input each target takes: a record file and a little more, a few lines of typing
# (every typed byte costs the keyboard several system calls, and its rules need few bytes).
max_len() {
  case "$1" in
    User_Record) echo 1500 ;;
    Config_Record) echo 5000 ;;
    Conferences) echo 2300 ;;
    Text_Files) echo 1200 ;;
    Line_Editor|Key_Reader) echo 128 ;;
    ConsMV|ConsMVD) echo 512 ;;
    *) echo 256 ;;
  esac
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in build/fuzz/fuzz/*_fuzz; do
    name=$(basename "$program")
    targets+=("${name%_fuzz}")
  done
fi

# Absolute: the targets work inside a scratch directory of their own.
work=$PWD/build/fuzz/runs
mkdir -p "$work"
# The targets' scratch files, in memory where the host has it (the record writer flushes).
scratch=$(mktemp -d /dev/shm/tollvane-fuzz-run.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TOLLVANE_FUZZ_SCRATCH=$scratch
step "Fuzzing ${#targets[@]} target(s) at once for ${seconds} seconds each: ${targets[*]}"
pids=()
for target in "${targets[@]}"; do
  # The run grows a copy of the seeds, so the checkout's corpus stays the small one.
  rm -rf "${work:?}/$target"
  mkdir -p "$work/$target/corpus" "$work/$target/findings"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/" 2>/dev/null || true
  options=(-max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10
           -print_final_stats=1 -artifact_prefix="$work/$target/findings/")
  [ "$forks" -gt 0 ] && options+=(-fork="$forks" -ignore_crashes=1)
  (
    start=$SECONDS
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$PWD/build/fuzz/fuzz/${target}_fuzz" "${options[@]}" "$work/$target/corpus" \
      >"$work/$target/log" 2>&1 || true
    echo $((SECONDS - start)) >"$work/$target/seconds"
  ) &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  wait "${pids[$i]}" || true
  elapsed=$(cat "$work/$target/seconds")
  log=$work/$target/log
  executions=$( (grep -o 'stat::number_of_executed_units: [0-9]*' "$log" || true) | awk '{s += $2} END {print s + 0}')
  # Fork mode prints no final figure; its last progress line holds the total.
  [ "$executions" -gt 0 ] || executions=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
  findings=$(find "$work/$target/findings" -type f | wc -l)
  printf '%-16s %12s executions in %ss, %d finding(s)\n' "$target" "${executions:-0}" "$elapsed" "$findings"
  if [ "$findings" -gt 0 ]; then
    status=1
    grep -m1 -E 'FINDING|ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error' "$log" || true
    find "$work/$target/findings" -type f | sed 's/^/  input: /'
  fi
done
exit $status
