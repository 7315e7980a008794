#!/usr/bin/env bash
# Checks what the package installs.
#   check-package.sh --deb FILE.deb     the package: its contents (dpkg-deb -c), its declared
#                                       dependencies, and the files below
#   check-package.sh --tree ROOT        an installed tree (cmake --install --prefix ROOT/usr)
# Files: the program and its command, the packaged empty database (a database of the program's
# schema with no rows), the desktop entry (desktop-file-validate, an Arabic name and comment),
# the AppStream data (appstreamcli validate) and the icon at each size.
set -euo pipefail
mode=${1:-}
target=${2:-}
fail() { echo "check-package: $*" >&2; exit 1; }
[ -n "$target" ] || fail "usage: check-package.sh --deb FILE.deb | --tree ROOT"

app=org.example.zarvik
sizes="16 22 24 32 48 64 128 256"
wanted="usr/lib/zarvik/Zarvik usr/bin/zarvik usr/share/zarvik/DB5000.db
usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml"
for s in $sizes; do wanted="$wanted usr/share/icons/hicolor/${s}x${s}/apps/zarvik.png"; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$mode" in
--deb)
    listing=$(dpkg-deb -c "$target")
    for f in $wanted; do
        grep -qE " \./$f( -> .*)?$" <<<"$listing" || fail "$f is not in the package"
    done
    # Nothing of a build folder (tests, tools, a clerk's database) goes in.
    if grep -qE 'tst_|zarvik-mkdb|build-|/lib/zarvik/DB5000' <<<"$listing"; then
        fail "the package holds files of the build folder"
    fi
    depends=$(dpkg-deb -f "$target" Depends)
    here=$(cd "$(dirname "$0")" && pwd)
    for p in qt6-qpa-plugins qt6-translations-l10n libqt6widgets6 libzip4 libxlsxwriter \
        libsqlite3-0 $(grep -E '^fonts-' "$here/packages.txt"); do
        grep -q "$p" <<<"$depends" || fail "the package does not depend on $p"
    done
    dpkg-deb -x "$target" "$work"
    root="$work"
    ;;
--tree)
    root="$target"
    for f in $wanted; do [ -e "$root/$f" ] || fail "$f is not installed"; done
    ;;
*) fail "usage: check-package.sh --deb FILE.deb | --tree ROOT" ;;
esac

[ "$(readlink "$root/usr/bin/zarvik")" = "../lib/zarvik/Zarvik" ] || fail "usr/bin/zarvik is not the program's link"
[ -x "$root/usr/lib/zarvik/Zarvik" ] || fail "the program is not executable"

desktop="$root/usr/share/applications/$app.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the desktop entry"
grep -q '^Name\[ar\]=' "$desktop" || fail "the desktop entry has no Arabic name"
grep -q '^Comment\[ar\]=' "$desktop" || fail "the desktop entry has no Arabic comment"
[ "$(sed -n 's/^Exec=//p' "$desktop")" = zarvik ] || fail "the desktop entry does not start zarvik"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >/dev/null ||
    fail "appstreamcli refused the AppStream data"

for s in $sizes; do
    png="$root/usr/share/icons/hicolor/${s}x${s}/apps/zarvik.png"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
    # Width and height from the PNG header.
    w=$(od -An -tu1 -j16 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    h=$(od -An -tu1 -j20 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    [ "$w" = "$s" ] && [ "$h" = "$s" ] || fail "$png is ${w}x${h}, not ${s}x${s}"
done

db="$root/usr/share/zarvik/DB5000.db"
[ "$(head -c 15 "$db")" = "SQLite format 3" ] || fail "the packaged database is not an SQLite file"
echo "check-package: $target is whole"
