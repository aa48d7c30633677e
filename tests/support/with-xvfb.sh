#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb) and ends the server after it. The screen is the
# smallest the program is made for, 1280x800 at 24 bits, so every window test sees windows as
# they open there; PLOTRELLA_XVFB_SCREEN (such as 1600x1000x24) gives another. The server picks a
# free display number itself and reports it (-displayfd), so servers that start side by side
# never race for one number, as a number chosen beforehand can.
set -uo pipefail
screen="${PLOTRELLA_XVFB_SCREEN:-1280x800x24}"
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
display=""
read -r display <"$fifo"
rm -f "$fifo"
if [ -z "$display" ]; then
  echo "with-xvfb: the X server did not start" >&2
  exit 1
fi
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
DISPLAY=":$display" "$@"
