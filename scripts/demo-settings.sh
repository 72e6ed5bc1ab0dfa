#!/usr/bin/env bash
# Prepares the program's settings for the demo race, keeping whatever else the files hold:
#   demo-settings.sh <data folder> <port> <registry file>
# The timing-server address ([Primary] of <data folder>/vantrel.ini) becomes the simulator on
# 127.0.0.1:<port>, and the demo's track map, copied to <data folder>/Maps/, becomes the map as
# the map's Load Map command leaves it: "MapPath" under [Application] of the registry file, and
# the map file and its folder under [TrackMap] of the settings file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
data="$(cd "$1" && pwd)"
port="$2"
registry="$3"

# set_keys <file> <section> <key=value>...: each key of the section gets its value (keys and
# section names match without regard to case, as the program reads them); missing keys are
# added at the end of the section, a missing section at the end of the file.
set_keys() {
    local file="$1" section="$2"
    shift 2
    mkdir -p "$(dirname "$file")"
    touch "$file"
    awk -v section="$section" -v pairs="$(printf '%s\n' "$@")" '
        BEGIN {
            count = split(pairs, list, "\n")
            for (i = 1; i <= count; ++i) {
                if (list[i] == "") continue
                eq = index(list[i], "=")
                key[++keys] = substr(list[i], 1, eq - 1)
                value[keys] = substr(list[i], eq + 1)
            }
        }
        function flush(   i) {
            if (!inside) return
            for (i = 1; i <= keys; ++i) if (!done[i]) print key[i] "=" value[i]
            inside = 0
        }
        { sub(/\r$/, "") }
        /^\[/ {
            flush()
            inside = (tolower($0) == "[" tolower(section) "]")
            if (inside) { seen = 1; for (i = 1; i <= keys; ++i) done[i] = 0 }
        }
        inside && !/^\[/ {
            for (i = 1; i <= keys; ++i) {
                if (tolower($0) ~ "^" tolower(key[i]) "=") {
                    print key[i] "=" value[i]
                    done[i] = 1
                    next
                }
            }
        }
        { print }
        END {
            flush()
            if (!seen) { print "[" section "]"; for (i = 1; i <= keys; ++i) print key[i] "=" value[i] }
        }
    ' "$file" > "$file.new"
    mv "$file.new" "$file"
}

maps="$data/Maps/"
mkdir -p "$maps"
cp "$root/tools/feedsim/demo/demo_race.csv" "$root/tools/feedsim/demo/demo_race_Pit.csv" "$maps"

settings="$data/vantrel.ini"
set_keys "$settings" Primary "Addr=127.0.0.1" "Port=$port"
set_keys "$settings" TrackMap "filename=demo_race.csv" "Path=$maps"
set_keys "$registry" Application "MapPath=$maps"
