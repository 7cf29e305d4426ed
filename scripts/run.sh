#!/usr/bin/env bash
# Builds the scope and the error-rate tool pr4ber, and starts the scope.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

ensure_packages "${BUILD_PACKAGES[@]}"

say "Building in build/release"
cmake -S . -B build/release -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --parallel "$(nproc)" --target pr4scope pr4ber
say "Built build/release/pr4ber/pr4ber (see pr4ber --help)"

program=build/release/window/pr4scope
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "There is no display here; to run the program on a virtual one: xvfb-run -a -s '-screen 0 1024x768x24' $program"
    exit 1
fi
say "Starting $program"
exec "$program"
