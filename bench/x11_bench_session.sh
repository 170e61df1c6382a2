# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks that run the whole program in a real X server: a work folder and the
# processes started, stopped by their pids when the script ends; an X server with openbox; and
# the two collections they show, of one game each, whose cheat is 50 MB ("huge") or 1 KB
# ("small").

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# An X server at 96 dpi with openbox, on a display number of this process's own.
start_x_server() {
    local display=:$((100 + $$ % 400))
    Xvfb "$display" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=$display
    for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
}

# $work/huge and $work/small: complete collections whose one PC game "Game" has a cheat of lines
# of a number and 10 to 70 letters, the same bytes on every run.
make_cheat_collections() {
    python3 - "$work" <<'PYTHON'
import os, random, sys
root = sys.argv[1]
letters = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ \xe9\xe8\xfc-:0123456789"
for name, size in (("huge", 50_000_000), ("small", 1_000)):
    base = os.path.join(root, name)
    for t in ("PC", "N64", "PSX2", "PSX", "DC", "GB"):
        os.makedirs(os.path.join(base, "Cheats", t))
    for f in ("N64list.txt", "psx2list.txt", "psxlist.txt", "DClist.txt", "GBList.txt"):
        open(os.path.join(base, f), "wb").close()
    with open(os.path.join(base, "pclist.txt"), "wb") as f:
        f.write(b"Game\r\n")
    rnd = random.Random(3)
    lines, total = [], 0
    while total < size:
        line = b"8%d " % rnd.randrange(10**8) + bytes(rnd.choice(letters) for _ in range(rnd.randint(10, 70))) + b"\r\n"
        lines.append(line)
        total += len(line)
    with open(os.path.join(base, "Cheats", "PC", "Game.vrl"), "wb") as f:
        f.write(b"".join(lines))
PYTHON
}
