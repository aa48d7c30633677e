#!/usr/bin/env bash
# Starts the program under a private X server with a prepared temporary HOME (language chosen,
# no tips), waits until the main frame is shown, asks it to end with SIGTERM as a desktop logout
# does, and checks the exit code 0 and the clean-exit marker "0" in the trace log.
set -uo pipefail
program="$1"
# Without a display the script runs itself again on a private Xvfb server.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
export GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1
test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
user_folder="$HOME/.local/share/Plotrella"
mkdir -p "$user_folder"
printf 'BEGIN_DISPLAY_SETTINGS\nLANGUAGE: 58\nSTARTUP_DISPLAY_OPTIONS: 0\nEND_DISPLAY_SETTINGS\n' >"$user_folder/plotrella.ini"

run_under_display() {
  "$program" >"$test_home/out.txt" 2>&1 &
  local pid=$!
  local shown=""
  for _ in $(seq 1 600); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    if xwininfo -root -tree 2>/dev/null | grep -q 'Plotrella2"'; then shown=yes; break; fi
    sleep 0.1
  done
  if [ -z "$shown" ]; then
    echo "smoke: the main frame did not appear" >&2
    cat "$test_home/out.txt" >&2
    kill -9 "$pid" 2>/dev/null
    return 1
  fi
  sleep 1
  kill -TERM "$pid"
  local code=0
  for _ in $(seq 1 300); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "smoke: the program did not end after SIGTERM" >&2
    kill -9 "$pid" 2>/dev/null
    return 1
  fi
  wait "$pid"
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "smoke: exit code $code" >&2
    cat "$test_home/out.txt" >&2
    return 1
  fi
  local marker
  marker="$(cat "$user_folder/tovix.log" 2>/dev/null)"
  if [ "$marker" != "0" ]; then
    echo "smoke: tovix.log holds '$marker' instead of 0" >&2
    return 1
  fi
  echo "smoke: main frame shown, ended cleanly"
}
run_under_display
