#!/usr/bin/env bash
# Runs a window test program: on the display in use, or on a private Xvfb server when none is set.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1280x1024x24" "$@"
