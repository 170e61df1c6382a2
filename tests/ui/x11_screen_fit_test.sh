#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program at twice the scale on a small screen whose top and left edges a panel takes
# (a window manager's margins): the main window and the Add Cheats dialog, too large for what
# is left, open at the free area's top-left corner instead of under the panel or past the edge,
# made as large as that area.
#
#   x11_screen_fit_test.sh PROGRAM SAMPLE_COLLECTION
set -euo pipefail
program=$1
sample=$2

for tool in Xvfb openbox xdotool xwininfo xprop; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/../support/test_session.sh"

start_xvfb

# The panel: 60 pixels at the top and 40 at the left that windows must leave free.
cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>60</top><bottom>0</bottom><left>40</left><right>0</right></margins>
</openbox_config>
XML
openbox_args=(--config-file "$work/rc.xml")
work_area_set() { xprop -root _NET_WORKAREA | grep -q '= 40, 60, 1240, 740'; }
start_openbox work_area_set

cp -R "$sample" "$work/collection"
cd "$work/collection"
unset QT_QPA_PLATFORM
QT_SCALE_FACTOR=2 "$program" >"$work/program.log" 2>&1 &
pids+=($!)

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

# The frame's size: the client's and the borders (the bottom one as wide as the side ones).
frame_size() {
    xwininfo -id "$1" | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF}
        /Relative upper-left X/ {rx=$NF} /Relative upper-left Y/ {ry=$NF} END {print w+2*rx, h+ry+rx}'
}
# As large as the free area (1240 by 740), give or take the borders (the window manager tells
# Qt its frame in whole pixels of the scaled screen).
fills_area() {
    local w h
    read -r w h < <(frame_size "$1")
    ((w >= 1232 && w <= 1242 && h >= 732 && h <= 742))
}

wait_for find_window "Vantorel - Lanterfold Edition" || fail "the main window did not open: $(cat "$work/program.log")"
main=$(find_window "Vantorel - Lanterfold Edition")
wait_for at_corner "$main" || fail "the main window's frame is at $(frame_corner "$main"), not at 40,60"
wait_for fills_area "$main" || fail "the main window's frame is $(frame_size "$main"), not the free area's 1240 740"

xdotool windowactivate --sync "$main" 2>/dev/null || true
file_command a find_window "Add Cheats" || fail "File > Add Cheat did not open the dialog"
dialog=$(find_window "Add Cheats")
wait_for at_corner "$dialog" || fail "the Add Cheats dialog's frame is at $(frame_corner "$dialog"), not at 40,60"
wait_for fills_area "$dialog" || fail "the Add Cheats dialog's frame is $(frame_size "$dialog"), not the free area's 1240 740"
# Its buttons are reached through its scroll bars, whole: the client is no wider than its area.
read -r dialog_width _ < <(frame_size "$dialog")
((dialog_width < 1388)) || fail "the Add Cheats dialog is still $dialog_width pixels wide"
echo "PASS: both windows open at the free area's corner, made as large as that area"
