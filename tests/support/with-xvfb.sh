#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb) and ends the server after it. The screen is the
# smallest the program is made for, 1280x800 at 24 bits, so every window test sees windows as
# they open there; PLOTRELLA_XVFB_SCREEN (such as 1600x1000x24) gives another. The server picks a
# free display number itself and reports it (-displayfd), so servers that start side by side
# never race for one number, as a number chosen beforehand can.
# PLOTRELLA_XVFB_DESKTOP=1 gives the screen a small window manager (openbox, with
# tests/support/openbox-rc.xml): title bars and borders on every window, and a work area of
# 1280x720 (80 pixels kept free at the bottom, as a panel does), which is what a 1280x800 laptop
# leaves a program on a desktop.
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
if [ "${PLOTRELLA_XVFB_DESKTOP:-0}" = 1 ]; then
  # openbox reads a relative settings path from a folder of its own: the path is made absolute.
  settings="$(cd "$(dirname "$0")" && pwd)/openbox-rc.xml"
  DISPLAY=":$display" openbox --config-file "$settings" >/dev/null 2>&1 &
  manager=$!
  trap 'kill "$manager" 2>/dev/null; wait "$manager" 2>/dev/null; kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
  # The manager is ready once it has published its work area less the margins of its settings
  # (at first it publishes the whole screen); wait for that, at most 30 s.
  full="0, 0, ${screen%%x*}, $(echo "$screen" | cut -dx -f2)"
  ready=0
  for _ in $(seq 300); do
    area="$(DISPLAY=":$display" xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/^_NET_WORKAREA(CARDINAL) = //p' | cut -d, -f1-4)"
    if [ -n "$area" ] && [ "$area" != "$full" ]; then
      ready=1
      break
    fi
    if ! kill -0 "$manager" 2>/dev/null; then
      echo "with-xvfb: the window manager did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  if [ "$ready" != 1 ]; then
    echo "with-xvfb: the window manager gave no work area in 30 s" >&2
    exit 1
  fi
fi
DISPLAY=":$display" "$@"
