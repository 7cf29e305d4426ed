#!/usr/bin/env bash
# Builds both programs and makes the Debian package of them in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

ensure_packages "${BUILD_PACKAGES[@]}" dpkg-dev file

say "Building in build/release"
cmake -S . -B build/release -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --parallel "$(nproc)" --target pr4scope pr4ber manual_pages

say "Making the Debian package"
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/pr4scope_*.deb)
say "Made $deb; install it with: sudo apt install ./$deb"
