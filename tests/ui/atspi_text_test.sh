#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real screen-reader client (AT-SPI, through python3-pyatspi) reads Memo1 of the real program
# in a real X server: its text, caret offset, selection and lines, while keys edit it, and what
# other programs read of its selection and copy. The test
# starts its own X server, window manager, session bus and accessibility bus, and stops them.
#
#   atspi_text_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")

for tool in Xvfb openbox xdotool xclip dbus-daemon /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }

source "$here/../support/test_session.sh"

start_xvfb
start_openbox window_manager_running

# A session bus of its own, and the accessibility bus launched on it.
dbus-daemon --session --fork --nosyslog --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
pids+=("$(cat "$work/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus.address")
/usr/libexec/at-spi-bus-launcher >"$work/atspi.log" 2>&1 &
pids=("$!" "${pids[@]}") # stopped before the session bus it runs on
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORM

mkdir -p "$work/collection/Cheats/"{PC,N64,PSX2,PSX,DC,GB}
cd "$work/collection"
printf 'Ember Vault\r\n' >pclist.txt
touch N64list.txt psx2list.txt psxlist.txt DClist.txt GBList.txt
# Multi-byte characters in the held UTF-8 (é, €) before the places the client asks about.
printf 'Caf\xe9 \x80 code 1 \xc5ngstr\xf6m\r\nLine two\tend\r\n\r\nLast line\r\n' >"Cheats/PC/Ember Vault.vrl"

"$program" >"$work/program.log" 2>&1 &
pids+=("$!")
wait_for find_window "Vantorel - Lanterfold Edition" || fail "the main window did not open: $(cat "$work/program.log")"
main=$(find_window "Vantorel - Lanterfold Edition")
activate "$main" "the main window"

timeout 120 /usr/bin/python3 "$here/atspi_text_client.py" "$main" "Cheats/PC/Ember Vault.vrl" ||
    fail "the screen reader's view of Memo1 (program output: $(cat "$work/program.log"))"
