#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: does nothing when all packages are present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev libqt6sql6-sqlite libqt6opengl6-dev
    libsqlite3-dev # the time card's read-only query check
    libqcustomplot-dev
    libzip-dev zlib1g-dev libcurl4-openssl-dev libxlsxwriter-dev libsodium-dev
    libpugixml-dev # the .xlsx template writer
    libreoffice-calc-nogui # the tests recompute written workbooks with soffice --headless
    poppler-utils # pdftoppm turns the quick print's documents into pictures to look at
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    python3 # the test that the areas built in batches keep their files' local names apart
    lld # links the large test programs in a fraction of the default linker's time
    fonts-symbola # the arrows of the results grid's "MKR" column
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
