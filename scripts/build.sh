#!/usr/bin/env bash
# Configures and builds Plotrella in ./build (Ninja, every core). Extra arguments go to CMake, e.g.
#   bash scripts/build.sh -DPLOTRELLA_QUICK_BUILD=ON
# The first configuration decides the build type (RelWithDebInfo); options stay in the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j "$(nproc)"
