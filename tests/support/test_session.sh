# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the shell tests. A work folder and the processes started for the test, stopped by
# their pids and removed when it ends; failures; bounded waits; a private X server with a
# window manager; finding, focusing and driving the program's windows.

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; } # ends the test at once
failed=0
problem() { echo "FAIL: $*"; failed=1; } # the test goes on and exits with "$failed"

# Waits up to ~10 s (or $tries tenths of a second) for a command to succeed.
wait_for() {
    for _ in $(seq "${tries:-100}"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# Waits up to 15 s for process PID to settle in its event loop: asleep, and no CPU time used for
# half a second. Until then an error box may still come, however slow the machine. Returns 1
# early when the process ends or the command after PID, if any, succeeds.
settle() {
    local pid=$1 quiet=0 last="" state ticks
    shift
    for _ in $(seq 150); do
        [[ $# -gt 0 ]] && "$@" >/dev/null 2>&1 && return 1
        read -r state ticks < <(awk '{print $3, $14 + $15}' "/proc/$pid/stat" 2>/dev/null) || return 1
        if [[ $state == S && $ticks == "$last" ]]; then
            quiet=$((quiet + 1))
            ((quiet < 5)) || return 0
        else
            quiet=0
        fi
        last=$ticks
        sleep 0.1
    done
    return 1
}

# Installs the build BUILD into $work/destdir under PREFIX (default /usr), as a package would be
# unpacked, and sets $launcher to its vantorel command.
install_program() {
    local build=$1 prefix=${2:-/usr}
    DESTDIR=$work/destdir cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "cmake --install failed"; }
    launcher=$work/destdir$prefix/bin/vantorel
}

# A display number nobody uses: Xvfb picks one and writes it to the given descriptor.
start_xvfb() {
    local display_fd display_number
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    read -r -t 10 display_number <&"$display_fd" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$display_number"
    # The number is written once the server listens; a client is let in before the test goes on,
    # so that a server that ended at once is reported as such and not as the program's fault.
    wait_for xdotool getdisplaygeometry || fail "Xvfb on $DISPLAY took no client: $(cat "$work/xvfb.log")"
}

# Starts openbox (with $openbox_args) and waits up to 30 s for the command given to succeed.
# On a busy machine openbox now and then fails to open the new display and exits: it is started
# again while the command is awaited.
openbox_args=()
openbox_pid=""
openbox_then() {
    if ! kill -0 "$openbox_pid" 2>/dev/null; then
        openbox --sm-disable "${openbox_args[@]}" >"$work/openbox.log" 2>&1 &
        openbox_pid=$!
        pids+=("$openbox_pid")
    fi
    "$@"
}
start_openbox() {
    tries=300 wait_for openbox_then "$@" || fail "openbox did not come up ($*): $(cat "$work/openbox.log")"
}
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

find_window() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
# Keystrokes go to the window with the X input focus, which the window manager may hand over
# late on a busy machine; a key sent before then is lost.
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }
activate() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    wait_for has_focus "$1" || fail "$2 did not get the input focus"
}
# Sends File > KEY to the main window ($main) until the command after KEY succeeds: only while
# the main window has the focus, and again, after Escapes that close a menu lost keys may have
# left open, if nothing follows. The dialogs are modal, so keys that were only slow, not lost,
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
