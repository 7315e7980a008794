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
# Points in the register (from its right edge and its top): its menu bar and a row of its grid.
menu_y=9
entry_menu=43
database_menu=181
digitization_menu=253
row_x=358
row_y=264

openbox >/dev/null 2>&1 &
sleep 1

fail() {
    echo "SMOKE FAILED: $*" >&2
    shot failure || true
    for w in $(windows_now); do xdotool getwindowname "$w" >&2 || true; done
    exit 1
}
shot() {
    step=$((step + 1))
    import -window root "$shots/$(printf %02d "$step")-$1.png"
}
# The program's visible windows (Wine gives each the class of its executable).
windows_now() { xdotool search --onlyvisible --class zarvik.exe 2>/dev/null | sort || true; }
# Waits for a visible window of the program that was not among BEFORE; prints its id.
new_window() {
    local before=$1 limit=${2:-30} w
    for _ in $(seq $((limit * 5))); do
        for w in $(windows_now); do
            grep -qx "$w" <<<"$before" || { echo "$w"; return 0; }
        done
        sleep 0.2
    done
    return 1
}
# Waits until the window is no longer shown.
closed() {
    for _ in $(seq 150); do
        windows_now | grep -qx "$1" || return 0
        sleep 0.2
    done
    return 1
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
# Waits for a visible window of the program of the given size (the main menu's is fixed).
window_sized() {
    local w
    for _ in $(seq $(($3 * 5))); do
        for w in $(windows_now); do
            xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: $1x$2" &&
                { echo "$w"; return 0; }
        done
        sleep 0.2
    done
    return 1
}
# Clicks in a window at X from its right edge (the register is laid out right to left), Y from
# its top.
click_right() {
    local width
    width=$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^WIDTH=//p')
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    xdotool mousemove --window "$1" $((width - $2)) "$3" click "${4:-1}"
    sleep 0.7
}
keys() { xdotool key --delay 100 "$@"; sleep 0.5; }
# Types a file name into a file dialog (its name box has the focus) and confirms it.
choose_file() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    sleep 0.7
    xdotool type --delay 20 "$2"
    keys Return
}
# Waits for the message box that the last action opens, shows it, and presses Enter on it.
answer() {
    local before=$1 name=$2 w
    w=$(new_window "$before" 60) || fail "no message box: $name"
    sleep 0.7
    shot "$name"
    xdotool windowactivate --sync "$w" 2>/dev/null || true
    keys Return
    closed "$w" || fail "the message box stays: $name"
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
sleep 0.5
shot splash
main=$(window_sized 551 499 30) || fail "no main menu"
sleep 1
shot main-menu

# --- the register over the seeded database ----------------------------------------------------
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool mousemove --window "$main" 275 92 click 1
register=$(window '^إدخال البيانات$' 30) || fail "no register window"
sleep 2
shot register

# --- an import of a workbook ---------------------------------------------------------------
before=$(windows_now)
click_right "$register" "$digitization_menu" "$menu_y"
digitization=$(new_window "$before") || fail "no digitization window"
sleep 1
shot digitization
before=$(windows_now)
xdotool mousemove --window "$digitization" 821 130 click 1
dialog=$(new_window "$before") || fail "no open dialog for the workbook"
sleep 1
shot import-dialog
before=$(windows_now)
choose_file "$dialog" "$winwork\\workbook.xlsx"
answer "$before" import-done
sleep 1
shot imported
xdotool mousemove --window "$digitization" 93 28 click 1
closed "$digitization" || fail "the digitization window stays"

# --- a form printed to PDF -----------------------------------------------------------------------
click_right "$register" "$row_x" "$row_y" 3
shot popup
before=$(windows_now)
keys Down Return
preview=$(new_window "$before" 60) || fail "no preview window"
sleep 2
shot preview
before=$(windows_now)
click_right "$preview" 163 19
dialog=$(new_window "$before") || fail "no save dialog for the PDF"
# Without its extension: the dialog adds the one of its filter (Wine's adds it even to a name
# that has it).
choose_file "$dialog" "$winwork\\form"
for _ in $(seq 100); do [ -s "$work/form.pdf" ] && break; sleep 0.2; done
[ -s "$work/form.pdf" ] || fail "no PDF written"
sleep 1
shot pdf-written
xdotool windowactivate --sync "$preview" 2>/dev/null || true
keys Escape
closed "$preview" || fail "the preview stays"

# --- a backup and a restore ---------------------------------------------------------------------
before=$(windows_now)
click_right "$register" "$database_menu" "$menu_y"
keys Down Return
dialog=$(new_window "$before") || fail "no save dialog for the backup"
before=$(windows_now)
choose_file "$dialog" "$winwork\\copie"
answer "$before" backup-done
[ -s "$work/copie.bak" ] || fail "no backup written"
before=$(windows_now)
click_right "$register" "$database_menu" "$menu_y"
keys Down Down Return
dialog=$(new_window "$before") || fail "no open dialog for the restore"
before=$(windows_now)
choose_file "$dialog" "$winwork\\copie.bak"
answer "$before" restore-done
sleep 1
shot restored

# --- exit ------------------------------------------------------------------------------------
before=$(windows_now)
click_right "$register" "$entry_menu" "$menu_y"
keys Up Return
answer "$before" exit-question
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$program" 2>/dev/null; then
    # Known fault, not yet mended: under Wine the process can stay after its windows closed.
    # Said plainly here and in the README; the steps before it must all have passed.
    echo "SMOKE KNOWN FAULT: the program's windows closed, but its process had not ended 20 s later"
    shot exit-lingering
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
else
    wait "$program" || fail "the program ended with an error"
fi
imported=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM rakmana").fetchone()[0])' "$app/DB5000.db")
echo "Rows of the workbook in the database after the restore: $imported"
[ "$imported" = 5 ] || fail "the restored database lacks the imported rows"
