#!/usr/bin/env bash
# Checked builds of the threaded code, each in a folder of its own beside build/:
#   build-tsan  ThreadSanitizer: the recording, acquisition and device tests (the test programs
#               of the acquisition, the drivers, the data module and the document, which record
#               through the simulated units), and those of what the recording thread hands to the
#               window thread (the trace log, the display channels' online window, the live
#               calculations' result rows).
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer: every test, the window tests under
#               an X server of their own as ctest runs them (leak reports only for the tests
#               without windows: the toolkit keeps its caches to the end).
# Any sanitizer report fails the run (scripts/tsan-suppressions.txt and lsan-suppressions.txt
# name the few given on libraries the program does not own). It takes long, so CI does not run it.
#
# Usage: scripts/sanitize.sh [thread|address]   (default: both, thread first)
# JOBS sets the build's and ctest's parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(thread address)

configure() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOTRELLA_QUICK_BUILD=ON \
          -DPLOTRELLA_BUILD_BENCH=OFF -DPLOTRELLA_SANITIZE="$2" >/dev/null
}

status=0
for kind in "${kinds[@]}"; do
    case "$kind" in
    thread)
        echo "== ThreadSanitizer (build-tsan)"
        configure build-tsan thread
        tests=(test_acquisition test_devices test_datamodule test_app test_common test_model test_compute)
        cmake --build build-tsan -j "$jobs" --target "${tests[@]}"
        pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
        TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$PWD/scripts/tsan-suppressions.txt ${TSAN_OPTIONS:-}" \
            ctest --test-dir build-tsan -R "$pattern" -j "$jobs" --timeout 3000 --output-on-failure || status=1
        ;;
    address)
        echo "== AddressSanitizer + UndefinedBehaviorSanitizer (build-asan)"
        configure build-asan address
        cmake --build build-asan -j "$jobs"
        export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
        export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt ${LSAN_OPTIONS:-}"
        ASAN_OPTIONS="detect_leaks=1 ${ASAN_OPTIONS:-}" \
            ctest --test-dir build-asan -LE gui -j "$jobs" --timeout 3000 --output-on-failure || status=1
        ASAN_OPTIONS="detect_leaks=0 ${ASAN_OPTIONS:-}" \
            ctest --test-dir build-asan -L gui -j "$jobs" --timeout 3000 --output-on-failure || status=1
        ;;
    *)
        echo "sanitize.sh: unknown sanitizer '$kind' (thread or address)" >&2
        exit 2
        ;;
    esac
done
exit $status
