#!/bin/sh
# Makes the gate set-group-id GROUP and gives GROUP the node directories and their records, so
# the gate can charge a record that the doors' own user can neither read nor change.
# setgid-install.sh GROUP GATE NODE_DIR...   (run as root, or as the owner of all of them)
set -eu
group=$1
gate=$2
shift 2
chgrp "$group" "$gate"
chmod 2755 "$gate"
for node in "$@"; do
    chgrp "$group" "$node" "$node/UserRec.Bin"
    chmod 2770 "$node"
    chmod 0660 "$node/UserRec.Bin"
done
