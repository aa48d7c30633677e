#!/usr/bin/env bash
# Configures and builds Plotrella in ./build (Ninja, every core). Arguments that start with -D go
# to CMake, the others name the targets to build (everything when none is named), e.g.
#   bash scripts/build.sh -DPLOTRELLA_QUICK_BUILD=ON
#   bash scripts/build.sh plotrella
# The first configuration decides the build type (RelWithDebInfo); options stay in the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
options=()
targets=()
for argument in "$@"; do
  case "$argument" in
    -D*) options+=("$argument") ;;
    *) targets+=(--target "$argument") ;;
  esac
done
# A build folder made by another user (say by an earlier `sudo bash scripts/run.sh`) cannot be
# written: say so, instead of failing deep in CMake.
for owned in build build/CMakeCache.txt; do
  if [ -e "$owned" ] && [ "$(stat -c %u "$owned")" != "$(id -u)" ]; then
    echo "build.sh: $PWD/$owned belongs to the user '$(stat -c %U "$owned")', not to you ('$(id -un)')." >&2
    echo "build.sh: build as that user, or remove the folder (sudo rm -rf '$PWD/build') and run the command again." >&2
    echo "build.sh: only the install step needs root: sudo bash scripts/install-deps.sh" >&2
    exit 1
  fi
done
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${options[@]+"${options[@]}"} >/dev/null
cmake --build build -j "$(nproc)" ${targets[@]+"${targets[@]}"}
