#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed `vantorel` command under a headless Weston. With only Wayland there, the
# program opens its main window there: the window's title and a first buffer committed to its
# surface are seen in the client's protocol messages (WAYLAND_DEBUG), and no error box comes.
# With an X display there too and no platform chosen, it opens in X11 (where windows keep
# the places the program gives them); QT_QPA_PLATFORM=wayland still chooses Wayland.
#
#   wayland_test.sh BUILD_DIR SAMPLE_COLLECTION
set -euo pipefail
build=$1
sample=$2
command -v weston >/dev/null || { echo "SKIP: weston is not installed (scripts/setup --tests)"; exit 77; }
plugin_dir=$(dirname "$(find /usr/lib -path '*/qt6/plugins/platforms/libqxcb.so' -print -quit)")
[[ -e $plugin_dir/libqwayland-generic.so ]] ||
    { echo "SKIP: Qt's Wayland platform (qt6-wayland) is not installed"; exit 77; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/../support/test_session.sh"

install_program "$build"
cp -R "$sample" "$work/collection"

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=vantorel-test
weston --backend=headless-backend.so --socket="$socket" --no-config --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
tries=100 wait_for test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not start: $(cat "$work/weston.log")"
start_xvfb
x_display=$DISPLAY
unset DISPLAY

title="Vantorel - Lanterfold Edition"
# The surface of the toplevel titled $1 in the protocol log $2, once a buffer has been attached
# to it and committed: the window was created and drawn.
drawn_surface() {
    awk -v title="$1" '
        match($0, /get_xdg_surface\(new id xdg_surface@[0-9]+, wl_surface@[0-9]+\)/) {
            split(substr($0, RSTART, RLENGTH), f, /[@,)]/); surface_of[f[2]] = f[4]
        }
        match($0, /xdg_surface@[0-9]+\.get_toplevel\(new id xdg_toplevel@[0-9]+\)/) {
            split(substr($0, RSTART, RLENGTH), f, /[@.)]/); toplevel_surface[f[4]] = surface_of[f[2]]
        }
        match($0, /-> xdg_toplevel@[0-9]+\.set_title\(/) {
            id = substr($0, RSTART + 16); sub(/\..*/, "", id)
            if (index($0, "set_title(\"" title "\")")) wanted = toplevel_surface[id]
        }
        wanted != "" && index($0, "-> wl_surface@" wanted ".attach(wl_buffer@") { attached = 1 }
        attached && index($0, "-> wl_surface@" wanted ".commit()") { print wanted; exit }
    ' "$2" | grep .
}
titled() { grep -q "xdg_toplevel@[0-9]*\.set_title(\"$1\")" "$2"; }

# run NAME: starts the launcher on the collection with the environment already set; its pid in
# $program_pid and its standard error (the protocol messages) in $work/NAME.log.
run() {
    WAYLAND_DEBUG=client "$launcher" "$work/collection" >/dev/null 2>"$work/$1.log" </dev/null &
    program_pid=$!
    pids+=("$program_pid")
}
stop() {
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
}

# Only Wayland: the main window is created and drawn there, and no error box follows.
WAYLAND_DISPLAY=$socket run wayland
if tries=200 wait_for drawn_surface "$title" "$work/wayland.log"; then
    settle "$program_pid" titled Vantorel "$work/wayland.log" || true
    ! titled Vantorel "$work/wayland.log" || problem "an error box opened under Wayland"
else
    problem "no drawn window titled '$title' under Wayland: $(grep -v '^\[' "$work/wayland.log" | head -5)"
fi
stop

# Both there and no platform chosen: X11, even in a session that calls itself Wayland (where Qt
# on its own would choose Wayland).
DISPLAY=$x_display WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE run both
DISPLAY=$x_display tries=200 wait_for find_window "$title" ||
    problem "with X11 and Wayland both there the window did not open in X11"
! grep -q 'xdg_toplevel' "$work/both.log" || problem "with X11 and Wayland both there a Wayland window opened"
stop

# Both there, and the user's choice of Wayland is kept.
DISPLAY=$x_display WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland run chosen
tries=200 wait_for drawn_surface "$title" "$work/chosen.log" ||
    problem "QT_QPA_PLATFORM=wayland did not open the window under Wayland"
stop
exit "$failed"
