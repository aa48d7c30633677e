#!/usr/bin/env bash
# Starts the program under a private X server with a temporary HOME. No unit is connected, so the
# start-up asks which device type to simulate. The first run starts on an empty home, as a new
# user does, and answers the mode, language, tip-of-the-day and device-type questions as a user would (Return
# takes the offered entry); the second starts with the language chosen and no tips and answers
# the device-type question. Both wait until the main frame is shown and ask the program to end
# with SIGTERM as a desktop logout does; the third run sends SIGTERM while the question is still
# open; the fourth, while the error of a missing file named on the command line is on screen.
# Each must end with exit code 0, the clean-exit marker "0" in the trace log, and no GTK critical
# or warning in its output.
set -uo pipefail
program="$1"
# The script runs itself again on an X server of its own, as the window tests do, so a shared
# server's state (other clients, authority) cannot stop the program from starting.
if [ -z "${PLOTRELLA_SMOKE_SERVER:-}" ]; then
  export PLOTRELLA_SMOKE_SERVER=1
  exec "$(dirname "$0")/with-xvfb.sh" bash "$0" "$@"
fi
export GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1
test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
user_folder="$HOME/.local/share/Plotrella"

window_shown() {
  xwininfo -root -tree 2>/dev/null | grep -q "$1"
}

# A message box of the program on screen: a shown window of the dialog type, whatever its title.
message_box_shown() {
  local window
  for window in $(xdotool search --onlyvisible --class plotrella 2>/dev/null); do
    xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && return 0
  done
  return 1
}

# Answers the question in the window named $1 with Return (or the key $2).
answer() {
  sleep 0.5
  local dialog
  dialog="$(xdotool search --name "$1" | head -n 1)"
  xdotool windowfocus --sync "$dialog" key --clearmodifiers "${2:-Return}"
}

# $1: "first" starts on an empty home and answers every question; "answer" answers the
# device-type question and waits for the main frame; "logout" ends the program while the question
# is open.
run_under_display() {
  local mode="$1"
  rm -rf "$user_folder"
  mkdir -p "$user_folder"
  if [ "$mode" != first ]; then
    printf 'BEGIN_DISPLAY_SETTINGS\nLANGUAGE: 58\nSTARTUP_DISPLAY_OPTIONS: 0\nEND_DISPLAY_SETTINGS\n' >"$user_folder/plotrella.ini"
  fi
  local arguments=()
  # A file that is not there: its error is on screen, in a message box, when the end is asked.
  [ "$mode" = messagebox ] && arguments=("$test_home/missing.tvxdata")
  "$program" ${arguments[@]+"${arguments[@]}"} >"$test_home/out.txt" 2>&1 &
  local pid=$!
  local asked="" shown="" questions="" tip=""
  for _ in $(seq 1 600); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    if [ "$mode" = first ]; then
      for question in Mode Language; do
        if [[ "$questions" != *"$question"* ]] && window_shown "\"$question\""; then
          questions="$questions $question"
          answer "$question"
        fi
      done
    fi
    # A new user sees the tip of the day at start (the tips file ships with the program); Escape
    # closes it, as Return would tick its check box.
    if [ "$mode" = first ] && [ -z "$tip" ] && window_shown '"Tip of the Day"'; then
      tip=yes
      answer "Tip of the Day" Escape
    fi
    if [ -z "$asked" ] && window_shown '"Find Hardware Dialog"'; then
      asked=yes
      [ "$mode" = logout ] && break
      answer "Find Hardware Dialog"
    fi
    if [ -n "$asked" ] && ! window_shown '"Find Hardware Dialog"' && window_shown 'Plotrella2"' &&
      { [ "$mode" != messagebox ] || message_box_shown; }; then
      shown=yes
      break
    fi
    sleep 0.1
  done
  if [ -z "$asked" ] || { [ "$mode" != logout ] && [ -z "$shown" ]; } ||
    { [ "$mode" = first ] && [ "$questions" != " Mode Language" ]; }; then
    echo "smoke ($mode): the device-type question or the main frame did not appear" >&2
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
    echo "smoke ($mode): the program did not end after SIGTERM" >&2
    kill -9 "$pid" 2>/dev/null
    return 1
  fi
  wait "$pid"
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "smoke ($mode): exit code $code" >&2
    cat "$test_home/out.txt" >&2
    return 1
  fi
  local marker
  marker="$(cat "$user_folder/tovix.log" 2>/dev/null)"
  if [ "$marker" != "0" ]; then
    echo "smoke ($mode): tovix.log holds '$marker' instead of 0" >&2
    return 1
  fi
  if grep -E "Gtk-CRITICAL|Gtk-WARNING|GLib-GObject-CRITICAL|Could not load a pixbuf" "$test_home/out.txt" >&2; then
    echo "smoke ($mode): GTK complained (above)" >&2
    return 1
  fi
  echo "smoke ($mode): ended cleanly"
}
run_under_display first && run_under_display answer && run_under_display logout &&
  run_under_display messagebox
