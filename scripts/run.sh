#!/usr/bin/env bash
# Installs what is needed, builds the program (only the program: no tests, no benchmarks) and
# starts it. A file named as argument is opened; a relative path is taken from the folder this
# script was called from.
set -euo pipefail
arguments=()
for argument in "$@"; do
  case "$argument" in
    /* | -*) arguments+=("$argument") ;;
    *) arguments+=("$PWD/$argument") ;;
  esac
done
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh plotrella
exec build/src/plotrella ${arguments[@]+"${arguments[@]}"}
