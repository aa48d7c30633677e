#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, 1280x1024, 24 bits) and ends the server after
# it. The server picks a free display number itself and reports it (-displayfd), so servers that
# start side by side never race for one number, as a number chosen beforehand can.
set -uo pipefail
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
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
