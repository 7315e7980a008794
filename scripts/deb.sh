#!/usr/bin/env bash
# Makes the Debian package dist/zarvik_<version>_amd64.deb: installs what is missing, builds the
# release build (the run command's build-release/), packs it with CPack's DEB generator and
# checks the package (scripts/check-package.sh). Install it with
#     apt-get install ./dist/zarvik_<version>_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVIK_TESTS=OFF -DZARVIK_BENCH=OFF
cmake --build "$build"
rm -rf "$build/cpack"
(cd "$build" && cpack -G DEB -B "$build/cpack")
mkdir -p "$root/dist"
deb=$(find "$build/cpack" -maxdepth 1 -name 'zarvik_*_amd64.deb' | head -n 1)
[ -n "$deb" ] || { echo "CPack made no package" >&2; exit 1; }
cp "$deb" "$root/dist/"
bash "$root/scripts/check-package.sh" --deb "$root/dist/$(basename "$deb")"
echo "Made dist/$(basename "$deb")"
