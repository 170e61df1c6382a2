#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program in a real X server: the time from a mouse click on a game in the list to the
# moment the X server holds the painted text area, for a 50 MB cheat beside a 1 KB one, and the
# program's peak memory growth over that time (its peak resident memory, reset just before the
# click, less its resident memory then). Beside them the floor of showing the 50 MB cheat, which
# shares no code with the program (bench/text_floors --show: read, table decode, memchr line
# index). Each run starts the program afresh; each round runs the three in a random order.
# Prints each median and the ratios.
#   bench/x11_show_cheat.sh build/Vantorel build/bench/text_floors [runs]
set -euo pipefail

usage="usage: $0 path/to/Vantorel path/to/text_floors [runs]"
program=$(realpath "${1:?$usage}")
floors=$(realpath "${2:?$usage}")
runs=${3:-9}
for tool in Xvfb openbox xdotool python3 shuf; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup --tests installs it)" >&2; exit 77; }
done

source "$(dirname "$(realpath "$0")")/x11_bench_session.sh"
start_x_server
make_cheat_collections

# One measurement: start the program in the collection, click the list's first row, and poll a
# pixel of the text area's scroll bar until it is no longer the window's black. Prints the
# milliseconds and the peak memory growth in KiB.
measure() {
    (cd "$work/$1" && exec "$program") >/dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    local window
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vantorel - Lanterfold Edition$' | head -1)
    [[ -n $window ]] || { echo "the main window did not appear" >&2; exit 1; }
    python3 - "$window" "$pid" <<'EOF'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_ulong)]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XFree.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)
wx, wy, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
x11.XTranslateCoordinates(display, int(sys.argv[1]), root, 0, 0, ctypes.byref(wx), ctypes.byref(wy), ctypes.byref(child))

def pixel(x, y):
    image = x11.XGetImage(display, root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
    value = x11.XGetPixel(image, 0, 0) & 0xFFFFFF
    x11.XFree(image)
    return value

def column(x, top, bottom):
    image = x11.XGetImage(display, root, x, top, 1, bottom - top, 0xFFFFFFFF, 2)
    values = [x11.XGetPixel(image, 0, i) & 0xFFFFFF for i in range(bottom - top)]
    x11.XFree(image)
    return values

# The client area lies below the menu bar; find the list by its white frame: down the column
# x = 20, the first light run is Edit1, the second the list.
deadline = time.monotonic() + 10
while True:
    values = column(wx.value + 20, wy.value, wy.value + 200)
    runs, start = [], None
    for i, v in enumerate(values + [0]):
        light = v > 0x808080
        if light and start is None:
            start = i
        elif not light and start is not None:
            runs.append((start, i)); start = None
    if len(runs) >= 3 or time.monotonic() > deadline:
        break
    time.sleep(0.05)
lists = [r for r in runs if r[1] - r[0] > 100]
if not lists:
    sys.exit("the list was not found on the screen")
list_top = wy.value + lists[0][0]
row = (wx.value + 40, list_top + 8)
# A point of Memo1's vertical scroll bar, black while Memo1 is hidden. Memo1 spans client
# x 168..713 and starts at the list's top.
probe = (wx.value + 713 - 8, list_top + 150)
if pixel(*probe) != 0:
    sys.exit("the text area's place is not black before the click")

def status_kib(field):
    for line in open("/proc/%s/status" % sys.argv[2]):
        if line.startswith(field + ":"):
            return int(line.split()[1])

xtst.XTestFakeMotionEvent(display, -1, row[0], row[1], 0)
x11.XSync(display, 0)
time.sleep(0.2)
with open("/proc/%s/clear_refs" % sys.argv[2], "w") as f:
    f.write("5")  # the peak starts again from the resident memory now
resident = status_kib("VmRSS")
start = time.perf_counter()
xtst.XTestFakeButtonEvent(display, 1, 1, 0)
xtst.XTestFakeButtonEvent(display, 1, 0, 0)
x11.XFlush(display)
while pixel(*probe) == 0:
    if time.perf_counter() - start > 60:
        sys.exit("the text area was never painted")
elapsed = time.perf_counter() - start
print("%.2f %d" % (elapsed * 1e3, status_kib("VmHWM") - resident))
EOF
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

results="$work/results"
: >"$results"
for _ in $(seq "$runs"); do
    for what in $(shuf -e huge small floor); do
        if [[ $what == floor ]]; then
            figures="$("$floors" --show "$work/huge/Cheats/PC/Game.vrl" | awk '$1 == "show" {print $2}') 0"
        else
            figures=$(measure "$what")
        fi
        echo "$what $figures" >>"$results"
    done
done

bytes=$(stat -c %s "$work/huge/Cheats/PC/Game.vrl")
python3 - "$results" "$runs" "$bytes" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
def values(what, column):
    return [float(r[column]) for r in rows if r[0] == what]
huge, small, floor = (statistics.median(values(w, 1)) for w in ("huge", "small", "floor"))
growth = statistics.median(values("huge", 2)) * 1024 / int(sys.argv[3])
print("click on the game -> cheat painted, whole program under Xvfb, median of %s runs:" % sys.argv[2])
print("  50 MB cheat: %8.2f ms   (runs: %s)" % (huge, " ".join("%.0f" % v for v in values("huge", 1))))
print("  1 KB cheat:  %8.2f ms   (runs: %s)" % (small, " ".join("%.0f" % v for v in values("small", 1))))
print("  floor:       %8.2f ms   (read + table decode + memchr line index of the 50 MB file, in process)" % floor)
ratio = huge / floor
print("  ratio 50 MB / floor: %.2f [<= 2.5] %s" % (ratio, "met" if ratio <= 2.5 else "MISSED"))
print("  peak memory growth of the 50 MB show: %.2f bytes a cheat byte [<= 3] %s" % (growth, "met" if growth <= 3 else "MISSED"))
EOF
