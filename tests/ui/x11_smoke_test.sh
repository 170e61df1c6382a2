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

source "$(dirname "$0")/../support/test_session.sh"

start_xvfb
start_openbox window_manager_running

cp -R "$sample" "$work/collection"
cd "$work/collection"
unset QT_QPA_PLATFORM
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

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
