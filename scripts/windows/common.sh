# Shared by scripts/windows.sh and scripts/windows/libs.sh: finding and unpacking Debian's
# source packages. Needs cache set.

say() { printf '\n== %s (%ss)\n' "$*" "$(($(date +%s) - ${started:-$(date +%s)}))"; }

installed_version() { dpkg-query -W -f='${Version}' "$1"; }
upstream() { local v=${1#*:}; echo "${v%-*}"; }

# Source lines for the package sources already configured: each deb entry copied as deb-src.
enable_sources() {
    if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:'; then
        return
    fi
    say "Enabling source packages"
    local f out=/etc/apt/sources.list.d/zarvik-deb-src
    if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
        for f in /etc/apt/sources.list.d/*.sources; do
            case $f in */zarvik-deb-src.sources) continue ;; esac
            sed -n 's/^Types:.*\bdeb\b.*$/Types: deb-src/; p' "$f"
            echo
        done >"$out.sources"
    fi
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$out.list"
    fi
    apt-get update
}

# Downloads and unpacks (with Debian's patches) the source package of PACKAGE at the version of
# the installed Linux package, or the newest available one of the same upstream version, into
# FOLDER (default: under $cache/src). Prints the unpacked folder.
fetch_source() {
    local package=$1 version=$2 dir=${3:-$cache/src/$1-$2} v
    if [ "$(cat "$dir/.zarvik-version" 2>/dev/null)" != "$version" ]; then
        rm -rf "$dir"
        enable_sources >&2
        local candidates=("$version")
        while read -r v; do
            [ "$v" != "$version" ] && [ "$(upstream "$v")" = "$(upstream "$version")" ] &&
                candidates+=("$v")
        done < <(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V)
        local ok=
        for v in "${candidates[@]}"; do
            if (cd "$cache/src" && apt-get source --download-only "$package=$v" >&2); then
                ok=$v
                break
            fi
        done
        [ -n "$ok" ] || { echo "No source of $package $version" >&2; return 1; }
        rm -rf "$dir.tmp"
        dpkg-source -x "$cache/src/${package}_${ok#*:}.dsc" "$dir.tmp" >&2
        echo "$version" >"$dir.tmp/.zarvik-version"
        mv "$dir.tmp" "$dir"
    fi
    echo "$dir"
}

