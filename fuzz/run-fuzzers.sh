#!/usr/bin/env bash
# Builds the two fuzz targets with clang (build-fuzz/) and runs each for SECONDS (default 900)
# at low priority, seeded at run time with the wild workbooks of the shared fixtures: whole
# packages for fuzz_xlsx_package, their worksheet parts for fuzz_xlsx_sheet. The corpora grow in
# build-fuzz/corpus-*; crashes are written to build-fuzz/findings/. Every input that ever crashed
# a target belongs, made small, in tests/data/xlsx-regressions/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-900}
fixtures=${ZARVIK_FIXTURES:-$root/../shared/fixtures}/xlsx-wild
build="$root/build-fuzz"
if [ ! -f "$build/build.ninja" ]; then
    CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVIK_TESTS=OFF -DZARVIK_BENCH=OFF
fi
flock /tmp/zarvik-build.lock cmake --build "$build" --target fuzz_xlsx_package fuzz_xlsx_sheet

seeds="$build/seeds-sheet"
mkdir -p "$seeds" "$build/corpus-package" "$build/corpus-sheet" "$build/findings"
for f in "$fixtures"/*.xlsx; do
    for part in $(unzip -Z1 "$f" 2>/dev/null | grep -i 'worksheets[/\\][^/\\]*\.xml$' || true); do
        unzip -p "$f" "$part" >"$seeds/$(basename "$f" .xlsx)-$(basename "$part")" 2>/dev/null || true
    done
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in package sheet; do
    seed="$fixtures"
    [ "$target" = sheet ] && seed="$seeds"
    nice -n 19 "$build/fuzz/fuzz_xlsx_$target" "$build/corpus-$target" "$seed" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=262144 \
        -artifact_prefix="$build/findings/$target-" -print_final_stats=1
done
