#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives the real program in a real X server with real keystrokes: adds a cheat through the
# Add Cheats dialog, checks the bytes on disk, and ends the program through File > Exit.
#
#   x11_smoke_test.sh PROGRAM SAMPLE_COLLECTION [SCREENSHOT.png]
set -euo pipefail
program=$1
sample=$2
screenshot=${3:-}

for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# Waits up to ~10 s (or $tries tenths of a second) for a command to succeed.
wait_for() {
    for _ in $(seq "${tries:-100}"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# A display number nobody uses: Xvfb picks one and writes it to the given descriptor.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display_number <&"$display_fd" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display_number"

# On a busy machine openbox now and then fails to open the new display and exits: it is
# started again until it has announced itself on the root window.
openbox_pid=""
openbox_running() {
    if ! kill -0 "$openbox_pid" 2>/dev/null; then
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
        openbox_pid=$!
        pids+=("$openbox_pid")
    fi
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}
tries=300 wait_for openbox_running || fail "openbox did not start: $(cat "$work/openbox.log")"

cp -R "$sample" "$work/collection"
cd "$work/collection"
unset QT_QPA_PLATFORM
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

find_window() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
# Keystrokes go to the window with the X input focus, which the window manager may hand over
# late on a busy machine; a key sent before then is lost.
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }
activate() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    wait_for has_focus "$1" || fail "$2 did not get the input focus"
}
# Sends File > KEY to the main window until the command after KEY succeeds: only while the main
# window has the focus, and again, after Escapes that close a menu lost keys may have left
# open, if nothing follows. The dialogs are modal, so keys that were only slow, not lost,
# cannot open a second one or type into it.
file_command() {
    local key=$1
    shift
    for _ in 1 2 3 4; do
        "$@" >/dev/null 2>&1 && return 0
        wait_for has_focus "$main" || break
        xdotool key --delay 150 alt+f "$key"
        tries=40 wait_for "$@" && return 0
        xdotool key --delay 100 Escape Escape
    done
    "$@" >/dev/null 2>&1
}
wait_for find_window "Vantorel - Lanterfold Edition" || fail "the main window did not open"
main=$(find_window "Vantorel - Lanterfold Edition")
activate "$main" "the main window"

file_command a find_window "Add Cheats" || fail "File > Add Cheat did not open the dialog"
dialog=$(find_window "Add Cheats")
wait_for has_focus "$dialog" || activate "$dialog" "the Add Cheats dialog"
# Focus starts in the name box; Tab passes the selected radio button to the body.
xdotool type --delay 30 "Smoke Test"
xdotool key --delay 100 Tab Tab
xdotool type --delay 30 "Infinite smoke"
# Alt+F is a command key: with no menu in the dialog it types nothing.
xdotool key --delay 100 alt+f Return
xdotool type --delay 30 "Press Up twice"
xdotool key --delay 100 Tab space
expected=$'Smoke Test\r\n\r\n\r\n\r\n\r\nInfinite smoke\r\nPress Up twice\r\n'
wait_for test -f "Cheats/PC/Smoke Test.vrl" || fail "Add Cheat wrote no cheat file: $(cat "$work/program.log")"
# Both files are replaced whole, so once each shows the change it is complete.
list_ends_with_new_name() { [[ $(tail -c 12 pclist.txt | od -An -c | tr -d ' \n') == 'SmokeTest\r\n' ]]; }
wait_for list_ends_with_new_name || fail "the list does not end with the new name"
[[ $(cat "Cheats/PC/Smoke Test.vrl"; printf x) == "${expected}x" ]] || fail "cheat file bytes: $(od -c "Cheats/PC/Smoke Test.vrl")"

# Close (the next tab stop after Add Cheat), then File > Exit.
xdotool key --delay 100 Tab space
wait_for bash -c "[[ -z \$(xdotool search --onlyvisible --name '^Add Cheats\$') ]]" || fail "Close left the dialog open"

wait_for has_focus "$main" || activate "$main" "the main window, after the dialog closed,"
if [[ -n $screenshot ]]; then
    xdotool mousemove --window "$main" 60 60 click 1
    sleep 0.5
    import -frame -window "$main" "$screenshot"
fi

file_command e bash -c "! kill -0 $program_pid" || fail "File > Exit did not end the program"
echo "PASS: added a cheat through the dialog and left through File > Exit"
