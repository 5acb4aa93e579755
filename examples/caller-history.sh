#!/bin/sh
# Every run of the gate for one caller, oldest first: caller-history.sh LOG NAME
# NAME as the log writes it (with its quotes when it holds a blank: '"Ada Lovelace"').
awk -v who="$2" '{ match($0, / caller=("[^"]*"|[^ ]*)/) } substr($0, RSTART + 8, RLENGTH - 8) == who' "$1"
