#!/usr/bin/env bash
# Runs the commands of the README and of the manual pages' examples as they are written, on the
# built programs, in a scratch directory: the README's blocks marked "<!-- tested: NAME -->",
# and every example of tollvane-record(1) and morvel-demo(1) with /tmp/ pointing into the
# scratch directory (the example on a BBS's own /bbs/data is left out).
# Usage: readme_test.sh SOURCE_DIR BUILD_DIR CXX_COMPILER
set -euo pipefail
source_dir=$1
build_dir=$2
cxx=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tollvane-readme-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The fenced block right after "<!-- tested: NAME -->" in the README.
block() {
  awk -v name="$1" '
    $0 == "<!-- tested: " name " -->" { marked = 1; next }
    marked && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$source_dir/README.md"
}
# The fenced block that follows the first line equal to TEXT.
block_after() {
  awk -v text="$1" '
    $0 == text { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$source_dir/README.md"
}

# "Something to try without a BBS", from a directory laid out as the source is, its build the
# one under test. The build commands before it have been run by whoever built this tree.
try=$(block try)
[ -n "$try" ] || fail "README: no block marked 'tested: try'"
mkdir -p "$scratch/source/build"
ln -s "$build_dir" "$scratch/source/build/default"
status=0
output=$(cd "$scratch/source" && printf 'y\r' | sh -e -c "$try" 2>&1) || status=$?
output=$(tr -d '\r' <<<"$output")
[ "$status" = 0 ] || fail "README 'try' block ended with $status: $output"
grep -qF 'balance 475 cents ($4.75)' <<<"$output" || fail "README 'try': no charged balance in: $output"
grep -qx 'Tollvane \[Cost...\]' <<<"$output" || fail "README 'try': no help from tollvane '/?' in: $output"
listing=$scratch/source/node1/listing.txt
listed=$(tr -d '\r' <"$listing")
for line in 'Name..........Main Board' 'Name..........Buy and Sell' \
    'BBSName...............:  Sample Node BBS' 'Name...........:  Sample Caller'; do
  grep -qxF "$line" <<<"$listed" || fail "README 'try': the listing lacks: $line"
done
# The lines the README shows for head are the ones head gives.
shown=$(block_after '`head` shows the first conference'"'"'s first lines (the listing'"'"'s lines end CR LF, as the BBS'"'"'s')
[ "$shown" = "$(head -n 3 "$listing" | tr -d '\r')" ] ||
  fail "README shows for head: $shown; head gives: $(head -n 3 "$listing")"

# The kit program of "Use the kit from your project", built with the add_subdirectory form.
program=$(block kit-program)
subdirectory=$(block kit-subdirectory)
if [ -z "$program" ] || [ -z "$subdirectory" ]; then
  fail "README: no blocks marked 'tested: kit-program' and 'tested: kit-subdirectory'"
else
  project=$scratch/my-project
  mkdir -p "$project"
  printf '%s\n' "$program" >"$project/main.cpp"
  {
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(My_Project LANGUAGES CXX)\n'
    printf 'add_executable(my_program main.cpp)\n'
    sed "s|/path/to/tollvane|$source_dir|" <<<"$subdirectory"
  } >"$project/CMakeLists.txt"
  if cmake -S "$project" -B "$project/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >"$project.log" 2>&1 &&
     cmake --build "$project/build" --parallel 4 >>"$project.log" 2>&1; then
    status=0
    output=$(cd "$project" && printf '\r' | "$project/build/my_program" | tr -d '\r'; exit "${PIPESTATUS[1]}") || status=$?
    [ "$status" = 0 ] || fail "README kit program ended with $status: $output"
    grep -qF 'Ready? (Y/N) [Y]: ' <<<"$output" || fail "README kit program asked nothing: $output"
    grep -qx 'TRUE' <<<"$output" || fail "README kit program did not take the default: $output"
  else
    cat "$project.log"
    fail "README kit program did not configure and build with the add_subdirectory form"
  fi
fi

# The manual pages' examples, each in a fresh place standing in for /tmp.
for page in tollvane-record morvel-demo; do
  examples=$(awk '/^\.SH EXAMPLES/ { on = 1 } /^\.SH / && !/EXAMPLES/ { on = 0 }
                  on && /^\.nf/ { inside = 1; next } on && /^\.fi/ { inside = 0 }
                  inside { print }' "$source_dir/man/$page.1" |
             sed 's/\\-/-/g' | grep -v '/bbs/data')
  [ -n "$examples" ] || { fail "$page(1): no examples found"; continue; }
  place=$scratch/tmp-$page
  mkdir -p "$place"
  commands=$(sed "s|/tmp/|$place/|g" <<<"$examples")
  status=0
  output=$(cd "$scratch" && printf 'y\r' |
           PATH="$build_dir:$PATH" sh -e -c "$commands" 2>&1) || status=$?
  [ "$status" = 0 ] || fail "$page(1) examples ended with $status: $(tr -d '\r' <<<"$output")"
  case $page in
    tollvane-record) grep -qF 'balance 475 cents ($4.75)' <<<"$output" ||
                       fail "$page(1): the example shows no charged balance: $output" ;;
    morvel-demo) grep -q 'Name..........Main Board' <<<"$output" ||
                   fail "$page(1): the example lists no conference: $output" ;;
  esac
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "README and manual page commands: all good"
