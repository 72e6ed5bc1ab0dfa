#!/usr/bin/env bash
# Takes the README's pictures of a first run: the built program on a virtual X display
# (Xvfb, openbox), connected to the feed simulator serving the bundled demo race, in a data
# folder of its own made as scripts/run.sh makes build/demo. After the given seconds of the race
# it saves the main window with its Live Sections page, then opens Best Splits (F1) and saves
# that window too, each as a small PNG.
#   scripts/screenshot.sh [folder] [seconds]    default: docs/images, 50 s
# writes <folder>/first-run.png and <folder>/best-splits.png.
#   VANTREL_SCREENSHOT_DISPLAY   X display to use (default :99)
#   VANTREL_DEMO_SPEED           speed-up of the demo race (default 4)
# Needs a build (scripts/build.sh), Xvfb, openbox, xdotool and ImageMagick's import and convert.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VANTREL_BUILD_DIR:-$root/build}"
folder="${1:-$root/docs/images}"
seconds="${2:-50}"
display="${VANTREL_SCREENSHOT_DISPLAY:-:99}"
speed="${VANTREL_DEMO_SPEED:-4}"

work="$(mktemp -d "${TMPDIR:-/tmp}/vantrel-screenshot.XXXXXX")"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free loopback port for the simulator.
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"

data="$work/data"
mkdir -p "$data/config" "$data/share" "$data/runtime"
chmod 700 "$data/runtime"
title="CORVO Brenn Vantrel T&S Analysis Module"
"$root/scripts/demo-settings.sh" "$data" "$port" "$data/config/Gadrel/$title/registry.ini"

Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
DISPLAY="$display" openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

"$build/tools/feedsim/vantrel-feedsim" --log "$root/tools/feedsim/demo/demo_race.log" \
    --serve --port "$port" --speed "$speed" >"$work/feedsim.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

DISPLAY="$display" VANTREL_DATA_FOLDER="$data" XDG_CONFIG_HOME="$data/config" \
    XDG_DATA_HOME="$data/share" XDG_RUNTIME_DIR="$data/runtime" \
    "$build/src/app/vantrel" >"$work/vantrel.log" 2>&1 &
pids+=($!)

# The main window at a size that shows its panels filled, with the live sections in front.
window=""
for _ in $(seq 100); do
    window="$(DISPLAY="$display" xdotool search --onlyvisible --name 'Vantrel T&S' 2>/dev/null | head -1)" \
        && [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "screenshot: the program's window did not appear" >&2; exit 1; }
DISPLAY="$display" xdotool windowmove "$window" 0 0 windowsize "$window" 1280 760
sleep 2
DISPLAY="$display" xdotool mousemove --window "$window" 54 428 click 1
sleep "$seconds"

# save <window> <file>: the window alone, in fewer colours (the grids' flat colours lose nothing).
save() {
    DISPLAY="$display" import -window "$1" "$work/shot.png"
    convert "$work/shot.png" -colors 128 -define png:compression-level=9 "PNG8:$2"
    echo "Wrote $2 ($(stat -c %s "$2") bytes)"
}
mkdir -p "$folder"
save "$window" "$folder/first-run.png"

DISPLAY="$display" xdotool windowactivate --sync "$window" key --window "$window" F1
splits=""
for _ in $(seq 50); do
    splits="$(DISPLAY="$display" xdotool search --onlyvisible --name '^F1 - ' 2>/dev/null | head -1)" \
        && [ -n "$splits" ] && break
    sleep 0.2
done
[ -n "$splits" ] || { echo "screenshot: the Best Splits window did not appear" >&2; exit 1; }
sleep 3
save "$splits" "$folder/best-splits.png"
