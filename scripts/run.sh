#!/usr/bin/env bash
# Installs what is needed, builds Plotrella and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -x build/src/plotrella ]; then
  exec build/src/plotrella "$@"
fi
echo "Plotrella is built, but the program cannot start yet: its application start-up is not written."
