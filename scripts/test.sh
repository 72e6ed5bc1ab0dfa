#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VANTREL_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DVANTREL_BUILD_TESTS=ON -DVANTREL_BUILD_BENCH=ON
# A test that hangs (a dialog left without an answer) fails on its own after 15 minutes.
ctest --test-dir "$build" --output-on-failure --timeout 900 -j "${VANTREL_JOBS:-$(nproc)}"
# Every fuzz target for a short time, in a build of its own with the sanitizers.
# The targets run side by side, one a core.
VANTREL_FUZZ_JOBS="${VANTREL_FUZZ_JOBS:-$(nproc)}" VANTREL_FUZZ_BUILD_DIR="$build-fuzz" \
    "$root/scripts/fuzz.sh" 20
# The threaded parts under ThreadSanitizer, in a build of their own.
VANTREL_TSAN_BUILD_DIR="$build-tsan" "$root/scripts/tsan.sh"
