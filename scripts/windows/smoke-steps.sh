#!/usr/bin/env bash
# The steps of the smoke run, inside the virtual display (started by smoke.sh). The windows have
# fixed sizes and places, so the mouse goes to fixed points of the 1366x768 screen.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$ZARVIK_SMOKE_APP
work=$ZARVIK_SMOKE_WORK
shots=$ZARVIK_SMOKE_SHOTS
winwork="Z:${work//\//\\}"
step=0

openbox >/dev/null 2>&1 &
sleep 1

fail() {
    echo "SMOKE FAILED: $*" >&2
    shot failure || true
    xdotool search --onlyvisible --name . getwindowname %@ >&2 2>/dev/null || true
    exit 1
}
shot() {
    step=$((step + 1))
    import -window root "$shots/$(printf %02d "$step")-$1.png"
}
# Waits for a visible window whose title matches the pattern; prints its id.
window() {
    local pattern=$1 limit=${2:-30} w
    for _ in $(seq $((limit * 5))); do
        w=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -1) || true
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}
gone() {
    local pattern=$1
    for _ in $(seq 150); do
        xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    return 1
}
click() { xdotool mousemove "$1" "$2" click "${3:-1}"; sleep 0.5; }
keys() { xdotool key --delay 80 "$@"; sleep 0.5; }
# Types a file name into the file dialog that has just opened (the name box has the focus).
choose_file() {
    local dialog=$1 name=$2
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    sleep 0.5
    keys ctrl+a
    xdotool type --delay 30 "$name"
    keys Return
}
# Presses Enter on the message box titled like the pattern, after its screenshot.
answer() {
    local pattern=$1 name=$2 w
    w=$(window "$pattern" 60) || fail "no message box for $name"
    sleep 0.5
    shot "$name"
    xdotool windowactivate --sync "$w" 2>/dev/null || true
    keys Return
}

# --- start: the splash, then the main menu ------------------------------------------------------
cd "$app"
started=$(date +%s%N)
bash "$here/wine-run" Zarvik.exe >"$work/zarvik.log" 2>&1 &
program=$!
for _ in $(seq 300); do
    xdotool search --onlyvisible --class zarvik.exe >/dev/null 2>&1 && break
    sleep 0.05
done
xdotool search --onlyvisible --class zarvik.exe >/dev/null 2>&1 || fail "no window within 15 s"
shown=$(date +%s%N)
echo "Zarvik.exe showed its first window after $(((shown - started) / 1000000)) ms"
shot splash
main=$(window '^Zarvik$' 30) || fail "no main menu"
sleep 1
shot main-menu

# --- the register over the seeded database ----------------------------------------------------
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool mousemove --window "$main" 275 92 click 1
register=$(window '^إدخال البيانات$' 30) || fail "no register window"
sleep 2
shot register

# --- an import of a workbook ---------------------------------------------------------------
click "$MENU_DIGITIZATION_X" "$MENU_Y"
digitization=$(window '^إدارة قاعدة البيانات$' 30) || fail "no digitization window"
sleep 1
shot digitization
xdotool mousemove --window "$digitization" 821 130 click 1
dialog=$(window "$OPEN_DIALOG" 30) || fail "no open dialog for the workbook"
shot import-dialog
choose_file "$dialog" "$winwork\\workbook.xlsx"
answer "$MESSAGE_BOX" import-done
sleep 1
shot imported
xdotool mousemove --window "$digitization" 93 28 click 1
gone '^إدارة قاعدة البيانات$' || fail "the digitization window stays"

# --- a form printed to PDF -----------------------------------------------------------------------
click "$GRID_ROW_X" "$GRID_ROW_Y" 3
sleep 1
shot popup
keys Down Return
preview=$(window "$PREVIEW" 60) || fail "no preview window"
sleep 2
shot preview
click "$PREVIEW_PDF_X" "$PREVIEW_PDF_Y"
dialog=$(window "$SAVE_DIALOG" 30) || fail "no save dialog for the PDF"
choose_file "$dialog" "$winwork\\form.pdf"
for _ in $(seq 100); do [ -s "$work/form.pdf" ] && break; sleep 0.2; done
[ -s "$work/form.pdf" ] || fail "no PDF written"
sleep 1
shot pdf-written
keys Escape
gone "$PREVIEW" || fail "the preview stays"

# --- a backup and a restore ---------------------------------------------------------------------
click "$MENU_DATABASE_X" "$MENU_Y"
keys Down Return
dialog=$(window "$SAVE_DIALOG" 30) || fail "no save dialog for the backup"
choose_file "$dialog" "$winwork\\copie.bak"
answer "$MESSAGE_BOX" backup-done
[ -s "$work/copie.bak" ] || fail "no backup written"
click "$MENU_DATABASE_X" "$MENU_Y"
keys Down Down Return
dialog=$(window "$OPEN_DIALOG" 30) || fail "no open dialog for the restore"
choose_file "$dialog" "$winwork\\copie.bak"
answer "$MESSAGE_BOX" restore-question
answer "$MESSAGE_BOX" restore-done
sleep 1
shot restored

# --- exit ------------------------------------------------------------------------------------
click "$MENU_ENTRY_X" "$MENU_Y"
keys Up Return
answer "$MESSAGE_BOX" exit-question
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
kill -0 "$program" 2>/dev/null && fail "the program did not end"
wait "$program" || fail "the program ended with an error"
imported=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM rakmana").fetchone()[0])' "$app/DB5000.db")
echo "Rows of the workbook in the database after the restore: $imported"
