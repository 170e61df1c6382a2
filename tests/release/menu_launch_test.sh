#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A start of the installed `vantorel` command that fails, as from the menu: with no terminal on
# its standard streams it shows why in a window captioned "Vantorel" (the one line it prints,
# given to the box), waits for OK, and exits 2 with the line on its standard error. Started
# from a terminal, the same failure prints the line and exits 2 at once, with no window.
#
#   menu_launch_test.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in Xvfb openbox xdotool script; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/../support/test_session.sh"

install_program "$build"

start_xvfb
start_openbox window_manager_running
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_DATA_HOME
export HOME=$work/home
# A plain file where the user's collection's folder should be made.
mkdir -p "$HOME/.local/share"
touch "$HOME/.local/share/vantorel"
reason="cannot create $HOME/.local/share/vantorel: File exists"

"$launcher" </dev/null >"$work/out" 2>"$work/err" &
launcher_pid=$!
pids+=("$launcher_pid")
wait_for find_window Vantorel || fail "no window said why the start failed: $(cat "$work/err")"
box=$(find_window Vantorel)
box_pid=$(xdotool getwindowpid "$box")
mapfile -d '' -t box_args <"/proc/$box_pid/cmdline"
[[ ${box_args[-1]} == "$reason" ]] || problem "the window says '${box_args[-1]}', not '$reason'"
kill -0 "$launcher_pid" 2>/dev/null || problem "the launcher did not wait for the window"
activate "$box" "the failure box"
xdotool key Return
tries=100 wait_for test ! -e "/proc/$launcher_pid" || problem "OK did not close the window"
status=0
wait "$launcher_pid" || status=$?
[[ $status -eq 2 && $(cat "$work/err") == "vantorel: $reason" ]] ||
    problem "from the menu: status $status, err '$(cat "$work/err")'"

# From a terminal (script gives it one): the line only, at once.
status=0
timeout 20 script -qec "$launcher" /dev/null >"$work/terminal" 2>&1 </dev/null || status=$?
[[ $status -eq 2 ]] || problem "from a terminal: status $status: $(cat "$work/terminal")"
grep -q "vantorel: $reason" "$work/terminal" || problem "from a terminal the line was not printed: $(cat "$work/terminal")"
exit "$failed"
