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
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${options[@]+"${options[@]}"} >/dev/null
cmake --build build -j "$(nproc)" ${targets[@]+"${targets[@]}"}
