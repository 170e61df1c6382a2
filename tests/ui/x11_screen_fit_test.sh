#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program at twice the scale on a small screen whose top and left edges a panel takes
# (a window manager's margins): the main window and the Add Cheats dialog, too large for what
# is left, open at the free area's top-left corner instead of under the panel or past the edge.
#
#   x11_screen_fit_test.sh PROGRAM SAMPLE_COLLECTION
set -euo pipefail
program=$1
sample=$2

for tool in Xvfb openbox xdotool xwininfo xprop; do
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

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display_number <&"$display_fd" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display_number"

# The panel: 60 pixels at the top and 40 at the left that windows must leave free.
cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>60</top><bottom>0</bottom><left>40</left><right>0</right></margins>
</openbox_config>
XML
# On a busy machine openbox now and then fails to open the new display and exits: it is
# started again while the work area is awaited.
openbox_pid=""
work_area_set() {
    if ! kill -0 "$openbox_pid" 2>/dev/null; then
        openbox --sm-disable --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
        openbox_pid=$!
        pids+=("$openbox_pid")
    fi
    xprop -root _NET_WORKAREA | grep -q '= 40, 60, 1240, 740'
}
tries=300 wait_for work_area_set || fail "no work area: $(xprop -root _NET_WORKAREA) $(cat "$work/openbox.log")"

cp -R "$sample" "$work/collection"
cd "$work/collection"
unset QT_QPA_PLATFORM
QT_SCALE_FACTOR=2 "$program" >"$work/program.log" 2>&1 &
pids+=($!)

find_window() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
# The window's frame corner, in screen pixels: its client's corner less the frame's border.
frame_corner() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {ax=$NF} /Absolute upper-left Y/ {ay=$NF}
        /Relative upper-left X/ {rx=$NF} /Relative upper-left Y/ {ry=$NF} END {print ax-rx, ay-ry}'
}
# At the free area's corner (40,60), give or take the window manager's 1-pixel border.
at_corner() {
    local x y
    read -r x y < <(frame_corner "$1")
    ((x >= 39 && x <= 42 && y >= 59 && y <= 62))
}

wait_for find_window "Vantorel - Lanterfold Edition" || fail "the main window did not open"
main=$(find_window "Vantorel - Lanterfold Edition")
wait_for at_corner "$main" || fail "the main window's frame is at $(frame_corner "$main"), not at 40,60"

# Keystrokes go to the window with the X input focus, which the window manager may hand over
# late on a busy machine; a key sent before then is lost.
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }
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
xdotool windowactivate --sync "$main" 2>/dev/null || true
file_command a find_window "Add Cheats" || fail "File > Add Cheat did not open the dialog"
dialog=$(find_window "Add Cheats")
wait_for at_corner "$dialog" || fail "the Add Cheats dialog's frame is at $(frame_corner "$dialog"), not at 40,60"
echo "PASS: both windows open at the free area's corner"
