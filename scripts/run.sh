#!/usr/bin/env bash
# Installs what is missing, builds a release build, lays the empty database beside the
# executable where none exists, and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVIK_TESTS=OFF -DZARVIK_BENCH=OFF
cmake --build "$root/build-release"
exe="$root/build-release/Zarvik"
echo "The database is $root/build-release/DB5000.db"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display is available. Start the program under a virtual display with:"
    echo "    xvfb-run -a -s '-screen 0 1366x768x24' $exe"
    exit 0
fi
exec "$exe"
