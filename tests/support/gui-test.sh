#!/usr/bin/env bash
# Runs a window test program on an X server of its own (Xvfb), so test programs running side by
# side never cover each other's windows in a screen grab, and nothing shows on the user's desktop.
# GTK talks X11 (the toolkit's GL canvas is built for GLX), Mesa draws in software, no
# accessibility bus is looked for, and HOME is a fresh folder so nothing of the user's is read or
# written.
set -euo pipefail
export GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1
test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT
export HOME="$test_home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
"$(dirname "$0")/with-xvfb.sh" "$@"
