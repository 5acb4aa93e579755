#!/bin/sh
# One node's door: door.sh NODE_DIR DOOR [ARGUMENT...]
# The BBS runs it with the caller's connection as standard input and output. Only a real
# payment opens the door: an error, a missing record, a caller who hung up or walked away
# ends with status 3, a short balance with 1, a refusal with 2.
node_dir=${1:?usage: door.sh NODE_DIR DOOR [ARGUMENT...]}
shift
cd "$node_dir" || exit 1
TOLLVANE_LOG=${TOLLVANE_LOG:-/var/log/tollvane/charges.log} \
TOLLVANE_IDLE=${TOLLVANE_IDLE:-120} \
TOLLVANE_ERROR_STATUS=3 tollvane 25 || exit
exec "$@"
