#!/usr/bin/env bash
# Measures a cold build: configures and builds everything the test command builds (the tests,
# the benchmarks, the fuzz targets, then the ThreadSanitizer tests) from scratch in a folder of its own, with the compiler
# cache off, and prints the wall time and the sum of the compile and link job times of each.
#   scripts/buildtime.sh [jobs]          default: all cores
# To measure a 2-core machine on a larger one: taskset -c 0,1 scripts/buildtime.sh 2
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${1:-$(nproc)}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vantrel-buildtime.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export CCACHE_DISABLE=1

# Job minutes from ninja's log: the end minus the start of every step, added up.
job_minutes() {
    awk 'NR > 1 { s += $2 - $1 } END { printf "%.1f", s / 60000 }' "$1/.ninja_log"
}

measure() {
    local name="$1" dir="$2"
    shift 2
    local started=$SECONDS
    "$@" >"$work/$name.log" 2>&1 || { tail -20 "$work/$name.log"; exit 1; }
    printf '%-6s wall %d min %02d s, %s job-minutes, %d jobs\n' "$name" \
        $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)) "$(job_minutes "$dir")" "$jobs"
}

build_main() {
    cmake -S "$root" -B "$work/main" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVANTREL_BUILD_TESTS=ON -DVANTREL_BUILD_BENCH=ON
    cmake --build "$work/main" -j "$jobs"
}

build_fuzz() {
    CC=clang CXX=clang++ cmake -S "$root" -B "$work/fuzz" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON
    local targets=() file
    for source in "$root"/fuzz/*_fuzz.cpp; do
        file="${source##*/}"
        targets+=("${file%.cpp}")
    done
    cmake --build "$work/fuzz" -j "$jobs" --target "${targets[@]}"
}

# The targets scripts/tsan.sh builds.
build_tsan() {
    CC=clang CXX=clang++ cmake -S "$root" -B "$work/tsan" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=thread -DVANTREL_BUILD_TESTS=ON \
        -DVANTREL_BUILD_BENCH=OFF -DVANTREL_TEST_PER_SUITE=OFF
    cmake --build "$work/tsan" -j "$jobs" --target tsan_canary session_tests feed_tests bridge_tests
}

measure main "$work/main" build_main
measure fuzz "$work/fuzz" build_fuzz
measure tsan "$work/tsan" build_tsan
