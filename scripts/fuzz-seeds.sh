#!/usr/bin/env bash
# Cuts a raw session log into the feed decoder's fuzz seeds: windows of consecutive lines, each
# after the log's session header (its first $V, $R, $T and $U lines) so that the records of the
# window find their session and track, one file each, spread evenly over the log.
#   scripts/fuzz-seeds.sh <log> <name> <windows> [lines per window]
# writes fuzz/corpus/decoder/<name>-<first line>.log. The seeds there came from
#   scripts/fuzz-seeds.sh tools/feedsim/demo/demo_race.log demo 100
#   vantrel-feedsim --full-race --write full_race.log && scripts/fuzz-seeds.sh full_race.log full 150
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
log="$1" name="$2" windows="$3" lines="${4:-12}"
out="$root/fuzz/corpus/decoder"
mkdir -p "$out"
# Bytes, not characters: the feed is 8-bit text with 0xA6 between fields.
LC_ALL=C awk -v out="$out" -v name="$name" -v windows="$windows" -v lines="$lines" '
    {
        kind = substr($0, 1, 2)
        if (!(kind in header) && (kind == "$V" || kind == "$R" || kind == "$T" || kind == "$U")) {
            header[kind] = $0
            order[++kinds] = kind
            next
        }
        body[++n] = $0
    }
    END {
        if (n < lines) { windows = 1; lines = n }
        step = (n - lines) / (windows > 1 ? windows - 1 : 1)
        for (w = 0; w < windows; w++) {
            first = int(w * step) + 1
            file = sprintf("%s/%s-%06d.log", out, name, first)
            for (k = 1; k <= kinds; k++)
                print header[order[k]] > file
            for (i = first; i < first + lines && i <= n; i++)
                print body[i] > file
            close(file)
        }
    }' "$log"
