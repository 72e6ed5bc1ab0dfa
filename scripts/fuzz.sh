#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ (or $VANTREL_FUZZ_BUILD_DIR) and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target] [target ...]     default: 20 s, every target
# A target's new inputs collect in <build>/corpus/<target>/ (kept between runs); the seeds in
# fuzz/corpus/<target>/ are only read. A finding stops that target, is saved as
# <build>/findings/<target>/crash-* (or leak-*, timeout-*), and makes the script fail.
# VANTREL_FUZZ_JOBS runs that many targets at once (default 1).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VANTREL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-20}"
shift || true
# Every fuzz/<target>_fuzz.cpp is a target.
all=()
for source in "$root"/fuzz/*_fuzz.cpp; do
    name="${source##*/}"
    all+=("${name%_fuzz.cpp}")
done
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=("${all[@]}")

CC="${CC:-clang}" CXX="${CXX:-clang++}" cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON >/dev/null
cmake --build "$build" -j "${VANTREL_JOBS:-$(nproc)}" --target "${targets[@]/%/_fuzz}"

# Each target's largest input: a feed batch or a snapshot needs room, a settings line less.
max_len() {
    case "$1" in
        decoder|snapshot|transferclient) echo 65536 ;;
        *) echo 8192 ;;
    esac
}

run_one() {
    local target="$1" work="$build/corpus/$1" findings="$build/findings/$1"
    mkdir -p "$work" "$findings"
    local started=$SECONDS
    if ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
        "$build/fuzz/${target}_fuzz" "$work" "$root/fuzz/corpus/$target" \
        -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=25 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$build/findings/$target.log" 2>&1; then
        echo "$target: clean after $((SECONDS - started)) s ($(grep -a -m1 'stat::number_of_executed_units' \
            "$build/findings/$target.log" | awk '{print $2}') runs)"
    else
        echo "$target: FINDING, see $findings/ and $build/findings/$target.log"
        grep -a -m3 -E 'ERROR|runtime error|hang:|SUMMARY' "$build/findings/$target.log" || true
        return 1
    fi
}

jobs="${VANTREL_FUZZ_JOBS:-1}"
failed=0
pids=()
for target in "${targets[@]}"; do
    run_one "$target" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$jobs" ]; then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
exit "$failed"
