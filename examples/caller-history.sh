#!/bin/sh
# Every run of the gate for one caller, oldest first: caller-history.sh LOG NAME
# NAME as the log writes it (with its quotes when it holds a blank: '"Ada Lovelace"', and any
# \xHH as written: 'Jos\x82'). The name reaches awk through the environment, untouched (awk -v
# would turn \x82 into a byte), and the fields are read in their order, as in takings.sh.
who=$2 awk '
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
{
    rest = substr($0, length($1) + 2); bad = 0
    take("pid"); take("node")
    if (take("caller") == ENVIRON["who"] && !bad) print
}' "$1"
