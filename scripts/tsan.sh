#!/usr/bin/env bash
# Builds the live-session suite under ThreadSanitizer (clang) into build-tsan/ (or
# $VANTREL_TSAN_BUILD_DIR) and runs its decoder and parse-loop tests: the parse worker decodes
# while the main thread's display refresh reads the model, the intake thread feeds the buffer.
# Only the libraries that suite links are built; any race report fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VANTREL_TSAN_BUILD_DIR:-$root/build-tsan}"

CC="${CC:-clang}" CXX="${CXX:-clang++}" cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=thread -DVANTREL_BUILD_TESTS=ON \
    -DVANTREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${VANTREL_JOBS:-$(nproc)}" --target session_tests

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
ctest --test-dir "$build" --output-on-failure -j "${VANTREL_JOBS:-$(nproc)}" \
    -R '^session\..*(ParseDrivers|ParseWorker|CommitFailure|InputProcessor|LiveSession|LiveFeedThreads|FeedFaults)'
