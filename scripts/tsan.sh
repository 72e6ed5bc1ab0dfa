#!/usr/bin/env bash
# Builds the threaded parts under ThreadSanitizer (clang) into build-tsan/ (or
# $VANTREL_TSAN_BUILD_DIR) and runs their tests: the parse loop (the parse worker decodes while
# the main thread's display refresh reads the model), the intake thread, the restore, the relay
# and the bridge worker (it dispatches bridge lines beside the feed), also through a whole
# simulated race while the feed servers' refresh reads the model. Only those test programs and
# what they link are built. First a canary proves that the sanitizer sees a race on the model and
# sees the model lock; then any report fails the run, the test processes' children included.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VANTREL_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${VANTREL_JOBS:-$(nproc)}"

CC="${CC:-clang}" CXX="${CXX:-clang++}" cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=thread -DVANTREL_BUILD_TESTS=ON \
    -DVANTREL_BUILD_BENCH=OFF -DVANTREL_TEST_PER_SUITE=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target tsan_canary session_tests feed_tests bridge_tests

# Qt, GLib and the C library are not instrumented: their own allocations, copies and condition
# variables are not taken for a side of a race (scripts/tsan.supp says why), their locks still are.
options="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1"
options+=" suppressions=$root/scripts/tsan.supp"

canary="$build/tests/tsan_canary"
if ! TSAN_OPTIONS="$options" "$canary" locked >"$build/canary-locked.txt" 2>&1; then
    cat "$build/canary-locked.txt"
    echo "tsan: the sanitizer does not see the model lock" >&2
    exit 1
fi
if TSAN_OPTIONS="$options" "$canary" unlocked >"$build/canary-unlocked.txt" 2>&1 \
    || ! grep -q 'WARNING: ThreadSanitizer: data race' "$build/canary-unlocked.txt"; then
    cat "$build/canary-unlocked.txt"
    echo "tsan: an unlocked read of the model was not reported; this job cannot see races" >&2
    exit 1
fi

# Reports go to files, so that one from a process a test starts fails the run too. The two tests
# that start a workstation process are left out: the sanitizer of clang 14 aborts on a failed
# check of its own when Qt starts a process from a program with threads.
reports="$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
status=0
TSAN_OPTIONS="$options log_path=$reports/report" ctest --test-dir "$build" \
    --output-on-failure --timeout 900 -j "$jobs" \
    -R '^session\..*(ParseDrivers|ParseWorker|CommitFailure|InputProcessor|LiveSession|LiveFeedThreads|FeedFaults|ThreadedRestore|SessionTransfer|FailedTransfer)|^feed\.(InputThread|ConnectToTimingScoring|SaveServerAddresses|Relay)|^bridge\.(TavrinWorker|TavrinClient)|^bridge\.Forms/Bridge(Session|Reconnect|FeedRoundTrip)Test\..*/Worker( |Awkward|$)' \
    -E 'KilledStation|LoadsTheSessionOfAnotherWorkstation' || status=$?
if compgen -G "$reports/report*" >/dev/null; then
    cat "$reports"/report*
    echo "tsan: the sanitizer reported the above" >&2
    exit 1
fi
exit "$status"
