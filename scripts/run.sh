#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DVANTREL_BUILD_TESTS=OFF
exec "${VANTREL_BUILD_DIR:-$root/build}/src/app/vantrel" "$@"
