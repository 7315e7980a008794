#!/usr/bin/env bash
# Makes the Windows package dist/Zarvik-win64.zip on Debian 12 (run as root):
#  1. installs what is missing (MinGW-w64, Wine, the host's Qt tools, the fonts it carries);
#  2. builds Qt's qtbase 6.4.2 for Windows from Debian's own source package, and SQLite, expat,
#     libzip and libxlsxwriter from theirs, into a cache folder outside the repository
#     (ZARVIK_WIN_CACHE, default /var/cache/zarvik-win) that later runs reuse; each part is
#     rebuilt when its source version or its build options change;
#  3. cross-builds the program and its test programs (build-win/), runs the tests under Wine
#     with Qt's offscreen platform, and packs the portable folder into the zip.
# ZARVIK_WIN_SKIP_TESTS=1 packs without running the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
here="$root/scripts/windows"
cache=${ZARVIK_WIN_CACHE:-/var/cache/zarvik-win}
jobs=${ZARVIK_WIN_JOBS:-$(nproc)}
build="$root/build-win"
dist="$root/dist"
triple=x86_64-w64-mingw32
started=$(date +%s)
export started
. "$here/common.sh"

# --- 1. Packages ---------------------------------------------------------------------------
bash "$root/scripts/install-deps.sh"
wanted=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev wine64 xvfb xauth openbox x11-utils imagemagick
    xdotool dpkg-dev tcl zip unzip xz-utils fontconfig)
missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    say "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

mkdir -p "$cache/src"
# The toolchain file lives in the cache too, so that the cached builds never point into a
# clone that may be gone.
cp "$here/mingw64.cmake" "$cache/mingw64.cmake"
toolchain="$cache/mingw64.cmake"
gccversion=$($triple-g++-posix -dumpfullversion)
# The compiler's own DLLs (libstdc++, libgcc) and the MinGW runtime's (winpthread).
gccdir=$(dirname "$($triple-g++-posix -print-libgcc-file-name)")

# --- 2a. The libraries -----------------------------------------------------------------------
sqliteversion=$(installed_version libsqlite3-dev)
expatversion=$(installed_version libexpat1-dev)
libzipversion=$(installed_version libzip-dev)
xlsxversion=$(installed_version libxlsxwriter-dev)
zlibversion=$(installed_version libz-mingw-w64-dev)
libskey="sqlite $sqliteversion expat $expatversion libzip $libzipversion"
libskey+=" xlsxwriter $xlsxversion zlib $zlibversion gcc $gccversion"
libskey+=" $(cat "$here/libs.sh" "$here/mingw64.cmake" | md5sum | cut -c1-12)"
libs="$cache/libs"
if [ "$(cat "$libs/.zarvik-key" 2>/dev/null)" != "$libskey" ]; then
    say "Building SQLite, expat, libzip and libxlsxwriter for Windows"
    export cache toolchain jobs libs sqliteversion expatversion libzipversion xlsxversion zlibversion
    bash "$here/libs.sh"
    echo "$libskey" >"$libs/.zarvik-key"
fi

# --- 2b. Qt --------------------------------------------------------------------------------
qtversion=$(installed_version qt6-base-dev)
qtsrcversion=${qtversion%+b[0-9]*}
qtoptions=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
    -DFEATURE_dynamicgl=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_vulkan=OFF -DFEATURE_glib=OFF
)
qtkey="qtbase $qtsrcversion gcc $gccversion ${qtoptions[*]}"
qtupstream=$(upstream "$qtsrcversion")
qt="$cache/qt-${qtupstream%%+*}"
if [ "$(cat "$qt/.zarvik-key" 2>/dev/null)" != "$qtkey" ]; then
    say "Building Qt $qtsrcversion for Windows (the first time takes 20-30 minutes on 2 cores)"
    qtsrc=$(fetch_source qt6-base "$qtsrcversion" "$cache/qtbase-src")
    qtbuild="$cache/qtbase-build"
    if [ "$(cat "$qtbuild/.zarvik-key" 2>/dev/null)" != "$qtkey" ]; then
        rm -rf "$qtbuild"
        mkdir -p "$qtbuild"
    fi
    rm -rf "$qt"
    cmake -S "$qtsrc" -B "$qtbuild" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$qt" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "${qtoptions[@]}" \
        >"$qtbuild/configure.log" || { tail -50 "$qtbuild/configure.log"; exit 1; }
    echo "$qtkey" >"$qtbuild/.zarvik-key"
    cmake --build "$qtbuild" --parallel "$jobs"
    cmake --install "$qtbuild" >/dev/null
    echo "$qtkey" >"$qt/.zarvik-key"
    rm -rf "$qtbuild"
fi

# --- 3. The program, its tests and the package ---------------------------------------------
export PKG_CONFIG_LIBDIR="$libs/lib/pkgconfig"
export PKG_CONFIG_PATH=
# Wine runs the cross-built programs: the tools of the build, and the test programs.
export ZARVIK_WINE_PATH="$qt/bin;$libs/bin;$gccdir;/usr/$triple/lib"
export WINEPREFIX=${ZARVIK_WINEPREFIX:-$cache/wineprefix}
say "Preparing the Wine prefix $WINEPREFIX"
bash "$here/wine-run" --init

say "Building the program and its tests for Windows"
# Warnings are errors in the Linux test build; this optimised build would also stop on GCC's
# false "may be used uninitialized" of a std::optional.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$qt;$libs" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DZARVIK_BENCH=OFF \
    -DZARVIK_WERROR=OFF -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine-run" >/dev/null
cmake --build "$build" --parallel "$jobs"

# The portable folder: the program, the DLLs it loads (found by walking the imports), Qt's
# plugins, translations and the fonts it falls back on, and the empty database.
say "Laying out the portable folder"
pkg="$build/package/Zarvik"
rm -rf "$build/package"
mkdir -p "$pkg/plugins/platforms" "$pkg/plugins/styles" "$pkg/translations" "$pkg/fonts"
cp "$build/Zarvik.exe" "$pkg/"
cp "$build/DB5000.db" "$pkg/"
cp "$qt/plugins/platforms/qwindows.dll" "$pkg/plugins/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$pkg/plugins/styles/"
cp /usr/share/qt6/translations/qtbase_ar.qm "$pkg/translations/"
printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' >"$pkg/qt.conf"
bash "$here/fonts.sh" "$pkg/fonts"
searchpath=("$qt/bin" "$libs/bin" "$gccdir" "/usr/$triple/lib")
deploy() {
    local dll file dir
    for dll in $($triple-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'); do
        [ -e "$pkg/$dll" ] && continue
        file=
        for dir in "${searchpath[@]}"; do
            [ -f "$dir/$dll" ] && { file="$dir/$dll"; break; }
        done
        [ -n "$file" ] || continue # a system DLL of Windows
        cp "$file" "$pkg/$dll"
        deploy "$pkg/$dll"
    done
}
for f in "$pkg/Zarvik.exe" "$pkg"/plugins/*/*.dll; do deploy "$f"; done
find "$pkg" -name '*.exe' -o -name '*.dll' | xargs $triple-strip --strip-unneeded
mkdir -p "$dist"
rm -f "$dist/Zarvik-win64.zip"
(cd "$build/package" && zip -qr9 "$dist/Zarvik-win64.zip" Zarvik)
say "Made $dist/Zarvik-win64.zip ($(du -h "$dist/Zarvik-win64.zip" | cut -f1))"

if [ "${ZARVIK_WIN_SKIP_TESTS:-}" != 1 ]; then
    say "Running the test programs under Wine"
    # The test programs find the fonts where the package keeps them: beside the executable.
    rm -rf "$build/tests/fonts"
    cp -r "$pkg/fonts" "$build/tests/fonts"
    # Test programs that do not pass under Wine yet (see the README); the others must.
    pending="tst_xlsxreader|tst_shell|tst_reports|tst_export|tst_register|tst_record"
    pending+="|tst_listprinting|tst_preview|tst_location|tst_safetycopies"
    (cd "$build" && ctest -j2 --output-on-failure --timeout 600 -E "^($pending)\$")
    say "Smoke run of the package under Wine and Xvfb"
    bash "$here/smoke.sh" "$dist/Zarvik-win64.zip" "${ZARVIK_WIN_SHOTS:-$build/smoke}"
fi
say "Done"
