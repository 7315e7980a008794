#!/usr/bin/env bash
# Copies into FOLDER the Debian faces that stand in for the Windows ones where a Windows system
# lacks them (the program loads every face in the `fonts` folder beside its executable).
set -euo pipefail
folder=$1
mkdir -p "$folder"
for f in \
    /usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf \
    /usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf \
    /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf \
    /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf \
    /usr/share/fonts/truetype/kacst/KacstBook.ttf \
    /usr/share/fonts/truetype/kacst/KacstOffice.ttf \
    /usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf \
    /usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf \
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
    /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
    /usr/share/fonts/truetype/noto/NotoSansSymbols-Regular.ttf \
    /usr/share/fonts/truetype/noto/NotoSansSymbols-Bold.ttf \
    /usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf \
    /usr/share/wine/fonts/tahoma.ttf \
    /usr/share/wine/fonts/tahomabd.ttf; do
    cp "$f" "$folder/"
done
