#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (window tests under Xvfb).
# It builds with PLOTRELLA_QUICK_BUILD (no debug information, unity batches), which is what CI
# runs; it prints how long the build and the tests took.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
start=$(date +%s)
bash scripts/build.sh -DPLOTRELLA_QUICK_BUILD=ON
built=$(date +%s)
cd build
status=0
../tests/support/with-xvfb.sh ctest --output-on-failure -j "$(nproc)" || status=$?
done=$(date +%s)
printf 'Build: %d min %d s on %d cores\n' $(((built - start) / 60)) $(((built - start) % 60)) "$(nproc)"
printf 'Tests: %d min %d s\n' $(((done - built) / 60)) $(((done - built) % 60))
exit "$status"
