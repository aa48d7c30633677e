#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (window tests under Xvfb).
# It builds with PLOTRELLA_QUICK_BUILD (no debug information, unity batches), which is what CI
# runs; it prints how long the build and the tests took, and how many test cases passed, failed
# and were skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
start=$(date +%s)
bash scripts/build.sh -DPLOTRELLA_QUICK_BUILD=ON
built=$(date +%s)
cd build
rm -rf test-results
status=0
../tests/support/with-xvfb.sh ctest --output-on-failure -j "$(nproc)" || status=$?
done=$(date +%s)
printf 'Build: %d min %d s on %d cores\n' $(((built - start) / 60)) $(((built - start) % 60)) "$(nproc)"
printf 'Tests: %d min %d s\n' $(((done - built) / 60)) $(((done - built) % 60))
# Last, the cases of every program: passed, failed and skipped (each skipped one named).
python3 ../scripts/count-test-cases.py test-results || status=1
exit "$status"
