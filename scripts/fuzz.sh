#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ (or $VANTREL_FUZZ_BUILD_DIR) and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target] [target ...]     default: 20 s, every target
# A target's new inputs collect in <build>/corpus/<target>/ (kept between runs); the seeds in
# fuzz/corpus/<target>/ are only read (the feed decoder's three targets share decoder/ and the
# dictionary feed.dict; the JSON target has json.dict, the bridge lines target bridgelines.dict).
# A finding stops that target, is saved as
# <build>/findings/<target>/crash-* (or leak-*, timeout-*), and makes the script fail; a finding of
# a persistent target (fastdecoder, fastbridgelines) is also run through its one-per-input form
# (decoder, bridgelines), which tells whether the input fails alone.
# When the decoder target is among them, every seed of fuzz/corpus/decoder/ is also replayed
# through it, one new session per input ("decoder-replay").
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
# The persistent feed targets take 1 KiB: a seed is the session header and a dozen lines after it
# (1.1 KiB at the median), an input costs in proportion to its records, and longer inputs are
# mostly copies of their lines; a second track record alone builds the track model twice more.
# At 1 KiB they run about three times the inputs a second of 2 KiB, with as much coverage in a
# minute. Long batches stay with the decoder target, one session per input.
max_len() {
    case "$1" in
        fastdecoder|decoderonly) echo 1024 ;;
        decoder|snapshot|transferclient) echo 65536 ;;
        *) echo 8192 ;;
    esac
}

# libFuzzer's own options beyond the shared ones. The persistent feed targets:
# - no entropic schedule: for each feature an input reaches it searches a list of rare features,
#   and a decoder input reaches thousands; the bookkeeping took two fifths of the run (213
#   against 361 inputs a second, and more coverage in the same 30 s without it);
# - no leak check between inputs: an input that ends with more blocks than it began with is run
#   again and the heap scanned, which in the one long-lived session took 7 % of the run. The
#   sanitizer still looks for leaks when the run ends (a leak then fails the run), and the
#   decoder target, a new session per input, checks each input.
fuzzer_options() {
    case "$1" in
        fastdecoder|decoderonly|fastbridgelines) echo "-entropic=0 -detect_leaks=0" ;;
    esac
}

# The form of a persistent target that starts afresh for every input: it replays the findings.
per_input_of() {
    case "$1" in
        fastdecoder) echo decoder ;;
        fastbridgelines) echo bridgelines ;;
    esac
}

# The seeds a target starts from, and its dictionary (none: nothing).
# The bridge's bound seeds (a hundred cars' Results objects with laps or ranks far past the
# session, floods of lines)
# are for the one-module-per-input target: in the persistent one every such input makes a whole
# new field and takes a tenth of the run's speed; its findings are replayed there anyway.
seeds_of() {
    case "$1" in
        fastdecoder|decoderonly) echo "$root/fuzz/corpus/decoder" ;;
        fastbridgelines) echo "$root/fuzz/corpus/bridgelines" ;;
        bridgelines)
            echo "$root/fuzz/corpus/bridgelines"
            echo "$root/fuzz/corpus/bridgelines-bounds"
            ;;
        *) echo "$root/fuzz/corpus/$1" ;;
    esac
}
dict_of() {
    case "$1" in
        decoder|fastdecoder|decoderonly) echo "-dict=$root/fuzz/feed.dict" ;;
        json) echo "-dict=$root/fuzz/json.dict" ;;
        bridgelines|fastbridgelines) echo "-dict=$root/fuzz/bridgelines.dict" ;;
    esac
}

# The sanitizer's options. The persistent session targets keep a smaller quarantine of freed
# memory: SQLite and the field's copies allocate large blocks at every input, and with the
# default 256 MB every one of them lands on fresh pages (a third of the speed). They record no
# allocation stacks either: the stacks that pass through Qt and SQLite, built without frame
# pointers, end in stale words of the stack, so nearly every one is new and the sanitizer's stack
# store grows without end (45 MB after 1,200 inputs, 112 MB after the same inputs four times),
# and taking them costs a seventh of the time. A finding runs again with them (full_stacks).
asan_options() {
    case "$1" in
        fastdecoder|decoderonly|bridgelines|fastbridgelines)
            echo "detect_leaks=1:abort_on_error=0:quarantine_size_mb=16:malloc_context_size=0" ;;
        *) echo "detect_leaks=1:abort_on_error=0" ;;
    esac
}

# Runs a target's newest finding again with the sanitizer's default options, so that the report
# also says where the memory was allocated and freed.
full_stacks() {
    local target="$1" findings="$2" log="$3" newest
    case "$(asan_options "$target")" in *malloc_context_size=0*) ;; *) return 0 ;; esac
    newest="$(ls -t "$findings" 2>/dev/null | head -1)"
    [ -n "$newest" ] || return 0
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
        "$build/fuzz/${target}_fuzz" -timeout=25 -rss_limit_mb=4096 "$findings/$newest" \
        >"$log" 2>&1 || true
    echo "$target: the finding again with allocation stacks: $log"
}

# Runs a persistent target's newest finding through the target's one-per-input form.
replay_alone() {
    local target="$1" findings="$2" log="$3" alone newest
    alone="$(per_input_of "$target")"
    [ -n "$alone" ] || return 0
    newest="$(ls -t "$findings" 2>/dev/null | head -1)"
    [ -n "$newest" ] || return 0
    cmake --build "$build" -j "${VANTREL_JOBS:-$(nproc)}" --target "${alone}_fuzz" >/dev/null
    if ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
        "$build/fuzz/${alone}_fuzz" -timeout=25 -rss_limit_mb=4096 "$findings/$newest" \
        >"$log" 2>&1; then
        echo "$target: the finding passes alone in $alone (it depends on an input before it): $log"
    else
        echo "$target: the finding fails alone in $alone too: $log"
    fi
}

# A line of libFuzzer's final statistics.
final_stat() {
    grep -a -m1 "stat::$1" "$2" | awk '{print $2}'
}

run_one() {
    local target="$1" work="$build/corpus/$1" findings="$build/findings/$1"
    local log="$build/findings/$1.log" seeds
    mapfile -t seeds < <(seeds_of "$target")
    mkdir -p "$work" "$findings"
    local started=$SECONDS
    # shellcheck disable=SC2046 # no dictionary or options: no argument
    if ASAN_OPTIONS="$(asan_options "$target")" UBSAN_OPTIONS="print_stacktrace=1" \
        "$build/fuzz/${target}_fuzz" "$work" "${seeds[@]}" $(dict_of "$target") \
        $(fuzzer_options "$target") -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=25 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1; then
        echo "$target: clean after $((SECONDS - started)) s ($(final_stat number_of_executed_units "$log") runs," \
            "$(final_stat average_exec_per_sec "$log") a second)"
    else
        echo "$target: FINDING, see $findings/ and $build/findings/$target.log"
        grep -a -m3 -E 'ERROR|runtime error|hang:|SUMMARY' "$build/findings/$target.log" || true
        full_stacks "$target" "$findings" "$build/findings/$target.stacks.log"
        replay_alone "$target" "$findings" "$build/findings/$target.alone.log"
        return 1
    fi
}

# Every seed of the decoder once, each in a new session of its own (libFuzzer runs the files
# given and stops): each seed must decode clean alone, whatever the fuzzing finds besides.
replay_decoder() {
    local log="$build/findings/decoder-replay.log" started=$SECONDS
    mkdir -p "$build/findings/decoder-replay"
    if ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
        "$build/fuzz/decoder_fuzz" -timeout=25 -rss_limit_mb=4096 \
        -artifact_prefix="$build/findings/decoder-replay/" "$root"/fuzz/corpus/decoder/* >"$log" 2>&1; then
        echo "decoder-replay: $(find "$root/fuzz/corpus/decoder" -type f | wc -l) seeds clean" \
            "after $((SECONDS - started)) s"
    else
        echo "decoder-replay: FINDING, see $log"
        grep -a -m3 -E 'ERROR|runtime error|hang:|SUMMARY|Running:' "$log" || true
        return 1
    fi
}

jobs="${VANTREL_FUZZ_JOBS:-1}"
failed=0
pids=()
runs=("${targets[@]}")
for target in "${targets[@]}"; do
    [ "$target" != decoder ] || runs+=(decoder-replay)
done
for target in "${runs[@]}"; do
    if [ "$target" = decoder-replay ]; then
        replay_decoder &
    else
        run_one "$target" &
    fi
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
