#!/bin/sh
# The day's takings per caller from the charge log: takings.sh LOG [YYYY-MM-DD]
# (today when no day is given). One line per caller: the name as logged, then the dollars.
day=${2:-$(date +%Y-%m-%d)}
awk -v day="$day" 'index($1, day "T") == 1 && $NF == "outcome=paid" { match($0, / caller=("[^"]*"|[^ ]*)/); who = substr($0, RSTART + 8, RLENGTH - 8); rest = substr($0, RSTART + RLENGTH); match(rest, / cost=-?[0-9]+/); cents[who] += substr(rest, RSTART + 6, RLENGTH - 6) } END { for (who in cents) printf "%s %.2f\n", who, cents[who] / 100 }' "$1" | sort
