#!/usr/bin/env bash
# Runs a Windows program under wine the way the Windows tests do: quietly, without address
# randomisation, with no display and no installer prompts.
#   WINEPREFIX   the prefix (default: build/windows/wine-prefix beside this checkout)
#   wine-run.sh --start   makes the prefix and starts a wine server that stays until --stop
#                         (or a minute after its last program)
#   wine-run.sh --stop    ends that server
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/windows/wine-prefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || command -v wine)
case "${1:-}" in
-h | --help) # this script's own help, not wine's
  sed -n '2,/^[^#]/ s/^# \{0,1\}//p' "$0"
  exit 0
  ;;
--start)
  mkdir -p "$WINEPREFIX"
  # One server for the whole run, so that tests do not each start their own (which would
  # inherit that test's environment and limits). It ends a minute after its last program, so
  # one whose prefix was removed meanwhile does not stay for ever.
  wineserver -p60 2>/dev/null || true
  # The first program in a new prefix makes it (about ten seconds, a few lines on standard
  # error): once here, not inside a test's time limit.
  setarch "$(uname -m)" -R "$wine" cmd.exe /c exit >/dev/null 2>&1 || true
  exit 0
  ;;
--stop)
  wineserver -k 2>/dev/null || true
  exit 0
  ;;
esac
# Windows knows no SIGXFSZ, and a Windows program cannot ignore it: ignored here (and so in the
# program), a write past a file-size limit fails as a write error, as the POSIX host makes it.
trap '' XFSZ
exec setarch "$(uname -m)" -R "$wine" "$@"
