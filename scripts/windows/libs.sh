#!/usr/bin/env bash
# Cross-builds SQLite, expat, libzip and libxlsxwriter for Windows from Debian's source packages,
# at the versions installed for Linux, into LIBS (zlib comes from Debian's MinGW package).
# Called by scripts/windows.sh with cache, toolchain, jobs and libs set in the environment.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
triple=x86_64-w64-mingw32
# Runs a step with its output in a log, shown only when it fails.
quiet() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { tail -40 "$log" >&2; echo "failed: $*" >&2; exit 1; }
}
rm -rf "$libs" "$cache/libs-build"
mkdir -p "$libs/bin" "$libs/lib/pkgconfig" "$libs/include" "$cache/libs-build"
lb="$cache/libs-build"
cmakelib=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$libs" -DCMAKE_PREFIX_PATH="$libs" -DBUILD_SHARED_LIBS=ON)

# zlib: Debian's MinGW package; a pkg-config file for the libraries that ask for it.
cp "/usr/$triple/lib/zlib1.dll" "$libs/bin/"
cat >"$libs/lib/pkgconfig/zlib.pc" <<EOF
prefix=/usr/$triple
Name: zlib
Description: zlib compression library
Version: $(upstream "$zlibversion" | sed 's/+dfsg//')
Libs: -lz
Cflags:
EOF

# SQLite: the amalgamation made from Debian's source with the host's tools, compiled with
# the options of Debian's own build.
src=$(fetch_source sqlite3 "$sqliteversion")
mkdir -p "$lb/sqlite"
quiet "$lb/sqlite-amalgamation.log" bash -c 'cd "$1" && "$2/configure" --disable-tcl && make sqlite3.c' _ "$lb/sqlite" "$src"
sqliteflags=$(sed -n '/^export CFLAGS += -O2/,/^$/p' "$src/debian/rules" |
    grep -o -- '-DSQLITE_[A-Z0-9_]*\(=[0-9]*\)\?' | tr '\n' ' ')
# shellcheck disable=SC2086
$triple-gcc-posix -O2 -shared $sqliteflags -DSQLITE_API='__declspec(dllexport)' \
    -o "$libs/bin/libsqlite3-0.dll" "$lb/sqlite/sqlite3.c" \
    -Wl,--out-implib,"$libs/lib/libsqlite3.dll.a"
cp "$lb/sqlite/sqlite3.h" "$libs/include/"
cat >"$libs/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$libs
Name: SQLite
Description: SQL database engine
Version: $(upstream "$sqliteversion")
Libs: -L\${prefix}/lib -lsqlite3
Cflags: -I\${prefix}/include
EOF

# expat (Debian's patches test XML_DTD for the value 1 that its autotools build defines)
src=$(fetch_source expat "$expatversion")
sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$src/expat/expat_config.h.cmake"
quiet "$lb/expat-configure.log" cmake -S "$src/expat" -B "$lb/expat" "${cmakelib[@]}" -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF
quiet "$lb/expat-build.log" cmake --build "$lb/expat" --parallel "$jobs"
quiet "$lb/expat-install.log" cmake --install "$lb/expat"

# libzip: zlib only, Windows' own cryptography
src=$(fetch_source libzip "${libzipversion%+b[0-9]*}")
quiet "$lb/libzip-configure.log" cmake -S "$src" -B "$lb/libzip" "${cmakelib[@]}" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
quiet "$lb/libzip-build.log" cmake --build "$lb/libzip" --parallel "$jobs"
quiet "$lb/libzip-install.log" cmake --install "$lb/libzip"

# libxlsxwriter: its MinGW build opens files through the 8-bit C library and would lose
# Arabic letters in a path; built here, it takes the wide Win32 route of its MSVC build.
src=$(fetch_source libxlsxwriter "${xlsxversion%+b[0-9]*}")
rm -rf "$lb/xlsxwriter-src"
cp -a "$src" "$lb/xlsxwriter-src"
sed -i '/^#undef _WIN32$/d' "$lb/xlsxwriter-src/src/packager.c" "$lb/xlsxwriter-src/src/utility.c"
sed -i 's/^    if(MSVC)$/    if(WIN32)/' "$lb/xlsxwriter-src/CMakeLists.txt"
quiet "$lb/xlsxwriter-configure.log" cmake -S "$lb/xlsxwriter-src" -B "$lb/xlsxwriter" "${cmakelib[@]}" \
    -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
quiet "$lb/xlsxwriter-build.log" cmake --build "$lb/xlsxwriter" --parallel "$jobs"
quiet "$lb/xlsxwriter-install.log" cmake --install "$lb/xlsxwriter"

rm -rf "$lb"
