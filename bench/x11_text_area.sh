#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program in a real X server, with a 50 MB cheat shown (and a 1 KB one beside it): the
# time from a key to its effect on the screen for Ctrl+End, a key typed at the end and Ctrl+A; from
# Ctrl+C until the program owns the clipboard; and from Enter in Print to File's save dialog until
# the file is in place. Each run starts the program afresh. Beside them, their floors, which share
# no code with the program: a key's way to the screen through a bare X window that paints on each
# key, and (bench/text_floors.cpp) a memcpy of the text plus its encoding for the clipboard, and
# its encoding to Windows-1252 plus a durable write for the export. Prints medians and ratios, and
# the program's peak memory growth from the click that shows the 50 MB cheat to the end of its
# export, in bytes for each byte of the cheat.
#   bench/x11_text_area.sh build/Vantorel build/bench/text_floors [runs]
set -euo pipefail

program=$(realpath "${1:?usage: $0 path/to/Vantorel path/to/text_floors [runs]}")
floors=$(realpath "${2:?usage: $0 path/to/Vantorel path/to/text_floors [runs]}")
runs=${3:-5}
probe=$(dirname "$(realpath "$0")")/x11_text_area_probe.py
for tool in Xvfb openbox xdotool python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup --tests installs it)" >&2; exit 77; }
done

source "$(dirname "$(realpath "$0")")/x11_bench_session.sh"
start_x_server
sleep 1
make_cheat_collections
mkdir "$work/out"

# One run: start the program, click the game, wait for the text to show, then the probe's keys.
measure() {
    local size=$1 run=$2
    (cd "$work/$size" && exec "$program") >"$work/program.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    local window
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vantorel - Lanterfold Edition$' | head -1)
    [[ -n $window ]] || { echo "the main window did not appear" >&2; exit 1; }
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    python3 "$probe" program "$window" "$work/out/$size-$run.cht" "$pid" | sed "s/^/$size /"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

results="$work/results"
: >"$results"
for run in $(seq "$runs"); do
    measure huge "$run" >>"$results"
    measure small "$run" >>"$results"
done
python3 "$probe" floor | sed 's/^/floor /' >>"$results"
"$floors" "$work/huge/Cheats/PC/Game.vrl" "$work/out" 9 | sed 's/^/floor /' >>"$results"

python3 - "$results" "$runs" "$(stat -c %s "$work/huge/Cheats/PC/Game.vrl")" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
def median(size, name):
    values = [float(v) for s, n, v in rows if s == size and n == name]
    return statistics.median(values) if values else float("nan")
key_floor = median("floor", "key")
copy_floor = median("floor", "copy")
export_floor = median("floor", "export")
print("whole program under Xvfb, 1280x1024, median of %s runs (ms):" % sys.argv[2])
print("  %-14s %10s %9s %9s %8s  goal" % ("", "50 MB", "1 KB", "floor", "ratio"))
for name, floor, goal in (("ctrl_end", key_floor, "<= 16 ms"), ("type_key", key_floor, "<= 16 ms"),
                          ("select_all", key_floor, "<= 16 ms"), ("copy", copy_floor, "<= 2x floor"),
                          ("print_to_file", export_floor, "<= 1.5x floor")):
    huge, small = median("huge", name), median("small", name)
    met = huge <= 16 if goal.endswith("ms") else huge <= float(goal.split()[1][:-1]) * floor
    print("  %-14s %10.2f %9.2f %9.2f %8.2f  %s %s" % (name, huge, small, floor, huge / floor, goal,
                                                     "met" if met else "MISSED"))
growth = median("huge", "memory_growth") * 1024 / int(sys.argv[3])
print("  peak memory growth, show + Select All + Copy + Print to File of the 50 MB cheat: %.2f bytes a cheat"
      " byte [<= 4] %s" % (growth, "met" if growth <= 4 else "MISSED"))
print("  floors: a key painted by a bare X window; copy = memcpy + UTF-16 encoding of the 50 MB text;")
print("  print_to_file = Windows-1252 encoding + write, fsync, rename of the file")
EOF
