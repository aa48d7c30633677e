#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb) and ends the server after it. The screen is the
# smallest the program is made for, 1280x800 at 24 bits, so every window test sees windows as
# they open there; PLOTRELLA_XVFB_SCREEN (such as 1600x1000x24) gives another. The server picks a
# free display number itself and reports it (-displayfd), so servers that start side by side
# never race for one number, as a number chosen beforehand can.
# -noreset: by default the server resets itself whenever its last client leaves, and a client
# that connects while that reset is under way is dropped with the others ("unable to open
# display", or GTK's "Unable to initialize GTK+"). A command that runs clients one after another
# (the smoke test's program between its xwininfo and xdotool calls) hits that now and then; with
# -noreset the server keeps running between clients until it is ended here.
set -uo pipefail
screen="${PLOTRELLA_XVFB_SCREEN:-1280x800x24}"
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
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
