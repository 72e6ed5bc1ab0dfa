#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program connected to the feed simulator, which
# serves the bundled demo race on a loopback port. The program keeps its settings and data in
# <build>/demo, so the user's own settings and data are never touched. Arguments go to the program.
#   VANTREL_DEMO_PORT    loopback port of the simulator (default 50005)
#   VANTREL_DEMO_SPEED   speed-up of the demo race (default 1, real time)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VANTREL_BUILD_DIR:-$root/build}"
port="${VANTREL_DEMO_PORT:-50005}"
speed="${VANTREL_DEMO_SPEED:-1}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DVANTREL_BUILD_TESTS=OFF

demo="$build/demo"
mkdir -p "$demo/config" "$demo/share" "$demo/runtime"
chmod 700 "$demo/runtime"

# The simulator's address and the demo's track map go into the program's settings, keeping
# whatever else they hold. The registry file lies in the program's config folder, which its
# organisation and title name (src/app/main.cpp).
title="CORVO Brenn Vantrel T&S Analysis Module"
"$root/scripts/demo-settings.sh" "$demo" "$port" "$demo/config/Gadrel/$title/registry.ini"

"$build/tools/feedsim/vantrel-feedsim" --log "$root/tools/feedsim/demo/demo_race.log" \
    --serve --port "$port" --speed "$speed" &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$simulator" 2>/dev/null || exit 1
    sleep 0.1
done

VANTREL_DATA_FOLDER="$demo" XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/share" \
    XDG_RUNTIME_DIR="$demo/runtime" "$build/src/app/vantrel" "$@"
