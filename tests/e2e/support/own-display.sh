#!/usr/bin/env bash
# Runs a command on an X display of its own. Xvfb picks the display number
# itself (-displayfd: the first free one, claimed under its lock file) and
# reports it once it accepts clients, so files started together never share
# or race for a display, as `xvfb-run -a` can.
# Usage: own-display.sh <command> [<argument>...]
set -euo pipefail
coproc xvfb { exec Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null; }
xvfb_pid=$xvfb_PID
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true' EXIT
read -r display <&"${xvfb[0]}"
status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
