#!/usr/bin/env bash
# Installs a built tree into a scratch prefix and uses it as an operator and a programmer would:
# the file list, the installed gate, the manual pages, a separate CMake project built once on
# the installed package and once on the source tree itself (whose install must hold only its
# own program), and the uninstall that takes every installed file away again.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR CXX_COMPILER      (status 77: a tool is missing)
set -euo pipefail
source_dir=$1
build_dir=$2
cxx=$3

for tool in groff man; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvel-install-XXXXXX")
# The build's own install manifest is what its uninstall removes: an operator's real install
# must not be forgotten because this test installed somewhere else.
manifest=$build_dir/install_manifest.txt
[ ! -f "$manifest" ] || cp -p "$manifest" "$scratch/manifest.saved"
restore_manifest() {
  if [ -f "$scratch/manifest.saved" ]; then cp -p "$scratch/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
}
trap 'restore_manifest; rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build_dir" --prefix "$prefix" >"$scratch/install.log"

# Every header of every kit folder, in the tree's layout, and the fixed rest.
expected=$scratch/expected
{
  printf '%s\n' bin/tollvane bin/morvel-demo bin/tollvane-record lib/libmorvel.a \
    lib/cmake/Morvel/MorvelConfig.cmake lib/cmake/Morvel/MorvelConfigVersion.cmake \
    lib/cmake/Morvel/MorvelTargets.cmake lib/cmake/Morvel/MorvelTargets-CONFIG.cmake \
    share/man/man1/tollvane.1.gz share/man/man1/morvel-demo.1.gz \
    share/man/man1/tollvane-record.1.gz share/doc/tollvane/README.md share/doc/tollvane/LICENSE \
    share/doc/tollvane/Morvel.Doc share/doc/tollvane/operators.md \
    share/doc/tollvane/door-authors.md \
    share/doc/tollvane/examples/caller-history.sh share/doc/tollvane/examples/door.sh \
    share/doc/tollvane/examples/takings.sh share/doc/tollvane/examples/door/high-low.cpp \
    share/doc/tollvane/examples/door/CMakeLists.txt
  (cd "$source_dir" && for folder in platform lang console bbsfiles support door kit; do
     [ ! -d "$folder" ] || find "$folder" -name '*.hpp' -not -path '*/posix/*' -not -path '*/windows/*'
   done) |
    sed 's|^|include/morvel/|'
} | sort >"$expected"
(cd "$prefix" && find . -type f | sed 's|^\./||' |
  sed 's|^\(lib/cmake/Morvel/MorvelTargets-\).*\.cmake$|\1CONFIG.cmake|' | sort) >"$scratch/actual"
diff -u "$expected" "$scratch/actual" || fail "installed files differ from the list (- expected, + installed)"
for script in "$prefix"/share/doc/tollvane/examples/*.sh; do
  [ -x "$script" ] || fail "$(basename "$script") is installed without its execute bits"
done

# The installed gate answers /? without touching anything.
help=$(cd "$scratch" && "$prefix/bin/tollvane" '/?' | tr -d '\r') || fail "installed tollvane /? did not end with 0"
grep -qx 'Tollvane v1.10' <<<"$help" || fail "installed tollvane /?: no banner in: $help"
grep -qx 'Tollvane \[Cost...\]' <<<"$help" || fail "installed tollvane /?: no usage line in: $help"

# Each page renders without a single warning, and man finds its NAME section.
for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(gzip -dc "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): groff warns: $warnings"
  rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/man.err")
  [ ! -s "$scratch/man.err" ] || fail "$(basename "$page"): man warns: $(cat "$scratch/man.err")"
  grep -q '^NAME' <<<"$rendered" || fail "$(basename "$page"): man -l shows no NAME section"
done

# One sample drop file of each kind as a BBS writes it: the file's name, what a door on the kit
# greets, and its lines, blank-separated (_ stands for a blank inside a line, x for an empty
# line).
samples=(
  "door32.sys|DOOR32.SYS: Hello, Ada|2 -1 38400 BBS 17 Ada_Lovelace Ada 90 45 1 3"
  "DOOR.SYS|DOOR.SYS (31 lines): Hello, ADA_LOVELACE|COM1: 38400 8 3 38400 Y Y Y Y ADA_LOVELACE London x x x 90 5 x 2700 45 GR 24 Y x x x 17 x 0 0 0 0"
  "DORINFO1.DEF|DORINFOx.DEF: Hello, ADA_LOVELACE|BOARD PAT SYSOP COM1 38400 0 ADA LOVELACE LONDON 1 90 45 -1"
  "chain.txt|CHAIN.TXT: Hello, Ada|17 Ada Ada_Lovelace x 30 F 0 x 80 24 90 0 0 1 1 2700.00"
  "CALLINFO.BBS|CALLINFO.BBS: Hello, ADA_LOVELACE|ADA_LOVELACE 4 London 90 45 COLOR x 17 2700"
  "SFDOORS.DAT|SFDOORS.DAT: Hello, Ada_Lovelace|17 Ada_Lovelace x Ada 38400 1 45 0 x TRUE 90"
  "BBSDEV.DRP|BBSDEV.DRP: Hello, Ada|1.0 stdio x Ada u1 80 24 Y N x 2099-01-01T00:00:00Z IBM437 en BBS Board Pat 10 1 N"
)
# Writes sample number $2 into directory $1; sets file and expected.
write_sample() {
  local sample=${samples[$2]}
  file=${sample%%|*}
  expected=${sample#*|}
  expected=${expected%%|*}
  rm -f "$1"/*
  # shellcheck disable=SC2046
  printf '%s\r\n' $(sed 's/.*|//' <<<"$sample") | sed 's/_/ /g; s/^x\r$/\r/' >"$1/$file"
}

# A kit user's project: configure, build and run it in a directory of its own.
consume() {
  local name=$1
  shift
  local build=$scratch/consumer-$name run=$scratch/run-$name
  if ! cmake -S "$source_dir/tests/install/consumer" -B "$build" -G Ninja \
      -DCMAKE_CXX_COMPILER="$cxx" "$@" >"$build.log" 2>&1 ||
     ! cmake --build "$build" >>"$build.log" 2>&1; then
    cat "$build.log"
    fail "consumer ($name) did not configure and build"
    return
  fi
  mkdir "$run"
  local output
  output=$(cd "$run" && "$build/consumer" | tr -d '\r') || fail "consumer ($name) did not end with 0"
  grep -qE '^SubscriptionBalance: +1234$' <<<"$output" || fail "consumer ($name): no listed balance in: $output"
  grep -qx 'TRUE' <<<"$output" || fail "consumer ($name): the record did not come back whole: $output"
  [ "$(stat -c %s "$run/UserRec.Bin")" = 733 ] || fail "consumer ($name): the record is not 733 bytes"
  # A failure that leaves the body ends in the kit's report and a status a script can see.
  local status=0
  output=$(cd "$run" && "$build/consumer" conferences | tr -d '\r'; exit "${PIPESTATUS[0]}") || status=$?
  [ "$status" = 1 ] || fail "consumer ($name): a missing ConfDesc.Dat ended with status $status, not 1"
  grep -qx 'Exception never handled: name_error' <<<"$output" ||
    fail "consumer ($name): no top-level report for a missing ConfDesc.Dat: $output"
  # The session from each drop file, as a door on the installed kit reads it (-T 45 lowers
  # every file's time to 45 minutes).
  local drop=$scratch/drop-$name sample expected file
  mkdir "$drop"
  local index
  for index in "${!samples[@]}"; do
    write_sample "$drop" "$index"
    output=$(cd "$run" && "$build/consumer" session -D "$drop" -T 45 | tr -d '\r') ||
      fail "consumer ($name): $file could not be read: $output"
    grep -qx "${expected//_/ }: 45 minutes left" <<<"$output" ||
      fail "consumer ($name): $file read as: $output"
  done
  # Its own install holds its own program, and nothing of the gate's.
  cmake --install "$build" --prefix "$scratch/consumer-prefix-$name" >/dev/null ||
    fail "consumer ($name) did not install"
  local installed
  installed=$(cd "$scratch/consumer-prefix-$name" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
  [ "$installed" = "bin/consumer " ] || fail "consumer ($name) installs more than its program: $installed"
}
consume installed -DCMAKE_PREFIX_PATH="$prefix"
consume subdirectory -DMORVEL_SOURCE="$source_dir"

# Built along with MORVEL_INSTALL=ON, the project's install holds the kit too, and still none
# of our programs.
kit_build=$scratch/consumer-with-kit
if cmake -S "$source_dir/tests/install/consumer" -B "$kit_build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
     -DMORVEL_SOURCE="$source_dir" -DMORVEL_INSTALL=ON >"$kit_build.log" 2>&1 &&
   cmake --build "$kit_build" >>"$kit_build.log" 2>&1 &&
   cmake --install "$kit_build" --prefix "$scratch/with-kit" >>"$kit_build.log" 2>&1; then
  for file in bin/consumer lib/libmorvel.a include/morvel/kit/Morvel.hpp lib/cmake/Morvel/MorvelConfig.cmake; do
    [ -f "$scratch/with-kit/$file" ] || fail "MORVEL_INSTALL=ON: $file not installed"
  done
  [ ! -e "$scratch/with-kit/bin/tollvane" ] || fail "MORVEL_INSTALL=ON installed the gate too"
  [ ! -e "$kit_build/build-tollvane/tollvane" ] || fail "the consumer's build built the gate too"
else
  cat "$kit_build.log"
  fail "the consumer with MORVEL_INSTALL=ON did not configure, build and install"
fi

# The example door as the door authors' guide builds it, its commands as written, from the
# installed source on the installed kit (/usr/local there standing for this prefix); then played
# once with each sample drop file: the caller greeted by name, a game won (the number for
# --seed=7 is 98), a score kept.
guide_commands=$(awk '$0 == "<!-- tested: door-build -->" { marked = 1; next }
                      marked && /^```/ { if (inside) exit; inside = 1; next }
                      inside { print }' "$source_dir/docs/door-authors.md")
mkdir "$scratch/guide"
status=0
output=$(cd "$scratch/guide" && CXX=$cxx CMAKE_GENERATOR=Ninja \
         sh -e -c "$(sed "s|/usr/local|$prefix|g" <<<"$guide_commands")" 2>&1 | tr -d '\r') || status=$?
door_build=$scratch/guide/high-low/build
if [ -z "$guide_commands" ]; then
  fail "docs/door-authors.md: no block marked 'tested: door-build'"
elif [ "$status" != 0 ] || ! grep -qF "That's it! 60 points." <<<"$output"; then
  fail "the guide's commands ended with $status, without a game won: $output"
else
  door_run=$scratch/door-run
  mkdir "$door_run"
  for index in "${!samples[@]}"; do
    write_sample "$door_run" "$index"
    rm -f "$door_run/HISCORES.TXT"
    greeting=${expected#*: Hello, }
    output=$(cd "$door_run" && printf '50\r98\rn\r' | "$door_build/high-low" -D . --seed=7 | tr -d '\r') ||
      fail "high-low with $file did not end with 0: $output"
    grep -qF "Welcome, ${greeting//_/ }!" <<<"$output" || fail "high-low with $file: no greeting in: $output"
    grep -qF "That's it! 60 points." <<<"$output" || fail "high-low with $file: no game won in: $output"
    [ -s "$door_run/HISCORES.TXT" ] || fail "high-low with $file kept no score"
  done
  # Its title box, byte for byte, on a CP437 terminal and on a UTF-8 one, as BBSDEV.DRP says
  # (so nothing is asked of the terminal): the same box, the line characters translated.
  top=$(printf '\xc9'; printf '\xcd%.0s' {1..12}; printf '\xbb')
  bottom=$(printf '\xc8'; printf '\xcd%.0s' {1..12}; printf '\xbc')
  box=$(printf '\e[2J\e[H\e[0;1;44m%s\e[0m\n\r\e[1;44m\xba  HIGH-LOW  \xba\e[0m\n\r\e[1;44m%s\e[0m\n\r' \
        "$top" "$bottom")
  for encoding in IBM437 UTF-8; do
    write_sample "$door_run" 6
    sed -i "12s/.*/$encoding\r/" "$door_run/BBSDEV.DRP"
    if [ "$encoding" = IBM437 ]; then
      printf %s "$box" >"$scratch/box.expected"
    else
      printf %s "$box" | iconv -f CP437 -t UTF-8 >"$scratch/box.expected"
    fi
    (cd "$door_run" && printf '50\r98\rn\r' | "$door_build/high-low" -D BBSDEV.DRP --seed=7 \
       >"$scratch/box.shown") || fail "high-low with BBSDEV.DRP ($encoding) did not end with 0"
    cmp -n "$(wc -c <"$scratch/box.expected")" "$scratch/box.expected" "$scratch/box.shown" >/dev/null ||
      fail "high-low's box on a terminal of $encoding: $(od -c "$scratch/box.shown" | head -8)"
  done
fi

# Asking for a later version than the one installed must fail.
mkdir "$scratch/too-new"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(Too_New LANGUAGES CXX)\nfind_package(Morvel 2.0 REQUIRED)\n' \
  >"$scratch/too-new/CMakeLists.txt"
if cmake -S "$scratch/too-new" -B "$scratch/too-new/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null 2>&1; then
  fail "find_package(Morvel 2.0) was satisfied by version 1.10"
fi

# The uninstall target takes away every file the install put there, and the folders only we fill.
cmake --build "$build_dir" --target uninstall >"$scratch/uninstall.log" 2>&1 ||
  { cat "$scratch/uninstall.log"; fail "the uninstall target failed"; }
left=$(cd "$prefix" && find . -mindepth 1 \( -type f -o -path ./include/morvel -o -path ./share/doc/tollvane \
       -o -path ./lib/cmake/Morvel \) | sed 's|^\./||' | sort | tr '\n' ' ')
[ -z "$left" ] || fail "after uninstall, still under the prefix: $left"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "install, gate, manual pages, both consumer builds and the uninstall: all good"
