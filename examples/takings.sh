#!/bin/sh
# The day's takings per caller from the charge log: takings.sh LOG [YYYY-MM-DD]
# (today when no day is given). One line per caller: the name as logged, then the dollars.
# The fields are read in their order, each value whole (quoted when it holds a blank), so a
# node directory or a name that looks like other fields is only the value it is.
day=${2:-$(date +%Y-%m-%d)}
awk -v day="$day" '
function take(key,    end) {
    if (substr(rest, 1, length(key) + 1) != key "=") { bad = 1; return "" }
    rest = substr(rest, length(key) + 2)
    if (substr(rest, 1, 1) == "\"") {
        end = index(substr(rest, 2), "\"") + 1
        if (end == 1) { bad = 1; return "" }
    } else {
        end = index(rest " ", " ") - 1
    }
    value = substr(rest, 1, end)
    rest = substr(rest, end + 2)
    return value
}
index($1, day "T") == 1 && $NF == "outcome=paid" {
    rest = substr($0, length($1) + 2); bad = 0
    take("pid"); take("node"); who = take("caller"); cost = take("cost")
    if (!bad && cost ~ /^-?[0-9]+$/) cents[who] += cost
}
END { for (who in cents) printf "%s %.2f\n", who, cents[who] / 100 }' "$1" | sort
