#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's whole start-up on a huge game list, in a real X server, beside its floor.

  bench/x11_list_startup.py BUILD [--runs 11] [--core 7] [--entries 1000000] [--also LABEL=PROGRAM]...

Each run starts a program afresh in a collection and times it from the exec to the moment the X
server holds its window with the list painted (text in the list's first rows), then reads the
process's peak resident memory (VmHWM) and ends it. The programs are BUILD/Vantorel, the floor
BUILD/bench/list_window_floor (Qt alone: read the file once, keep offsets, sort on an 8-byte
folded prefix, a QString only for painted rows) and any --also program (another build of
Vantorel, such as the one before a change). The lists: empty (the programs' own start-up and
memory), "series" (names of three words out of eight and a number, so that most names share
their first eight or more bytes with thousands of others) and "varied" (5 to 60 random letters,
digits and blanks). Before timing, the floor's order is checked against the program's display
order (BUILD/bench/list_display_order) on each list. The runs of every program and list are
interleaved in a random order; each program is pinned to --core, the X server, the window
manager and this script to the cores after it. Prints the medians, the ratios to the floor and
each program's memory above its own empty start-up, against the list file's size."""
import argparse
import ctypes
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

LISTS = ["pclist.txt", "N64list.txt", "psx2list.txt", "psxlist.txt", "DClist.txt", "GBList.txt"]
TYPES = ["PC", "N64", "PSX2", "PSX", "DC", "GB"]
WORDS = ["Amber", "Brisk", "Cobalt", "Drift", "Ember", "Fable", "Gale", "Harbor"]
VARIED = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789    "


def make_collection(root, names):
    for t in TYPES:
        os.makedirs(os.path.join(root, "Cheats", t))
    for name in LISTS:
        with open(os.path.join(root, name), "wb") as f:
            if name == "pclist.txt" and names:
                f.write(("\r\n".join(names) + "\r\n").encode("ascii"))
    return os.path.getsize(os.path.join(root, "pclist.txt"))


def series_names(count):
    rnd = random.Random(20)
    return ["%s %s %s %d" % (rnd.choice(WORDS), rnd.choice(WORDS), rnd.choice(WORDS), rnd.randrange(1_000_000))
            for _ in range(count)]


def varied_names(count):
    rnd = random.Random(4)
    return ["".join(rnd.choice(VARIED) for _ in range(rnd.randint(5, 60))) for _ in range(count)]


class X11:
    """The few Xlib calls the measurement needs, through ctypes."""

    class Image(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                    ("bits_per_pixel", ctypes.c_int)]

    def __init__(self):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XTranslateCoordinates.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        x.XGetImage.restype = ctypes.POINTER(X11.Image)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        self.x = x
        self.display = x.XOpenDisplay(None)
        if not self.display:
            sys.exit("cannot open the X display")
        # A window that goes away between two calls must not end this script.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._ignore)
        self.root = x.XDefaultRootWindow(self.display)
        self.client_list = x.XInternAtom(self.display, b"_NET_CLIENT_LIST", 0)
        self.wm_pid = x.XInternAtom(self.display, b"_NET_WM_PID", 0)

    @staticmethod
    def reachable():
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x.XOpenDisplay(None)
        if display:
            x.XCloseDisplay(display)
        return bool(display)

    def _cardinals(self, window, atom):
        kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.display, window, atom, 0, 4096, 0, 0, ctypes.byref(kind),
                                     ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data)) != 0 or not data.value:
            return []
        values = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value]) if fmt.value == 32 else []
        self.x.XFree(data)
        return values

    def window_of(self, pid):
        """The managed window of the process, or None."""
        for window in self._cardinals(self.root, self.client_list):
            if self._cardinals(window, self.wm_pid) == [pid]:
                return window
        return None

    def origin(self, window):
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XTranslateCoordinates(self.display, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                     ctypes.byref(child))
        return x.value, y.value

    def pixels(self, left, top, width, height):
        """The 0xRRGGBB values of a rectangle of the screen, row by row (a 32-bit ZPixmap)."""
        image = self.x.XGetImage(self.display, self.root, left, top, width, height, 0xFFFFFFFF, 2)
        if not image:
            return []
        im = image.contents
        words = memoryview(ctypes.string_at(im.data, im.bytes_per_line * im.height)).cast("I")
        per_line = im.bytes_per_line // 4
        values = [words[r * per_line + c] & 0xFFFFFF for r in range(im.height) for c in range(im.width)]
        self.x.XFree(im.data)
        self.x.XFree(image)
        return values

    def colours(self, left, top, width, height):
        """The set of colours in a rectangle of the screen."""
        image = self.x.XGetImage(self.display, self.root, left, top, width, height, 0xFFFFFFFF, 2)
        if not image:
            return set()
        im = image.contents
        found = {v & 0xFFFFFF for v in set(memoryview(ctypes.string_at(im.data, im.bytes_per_line * im.height))
                                             .cast("I"))}
        self.x.XFree(im.data)
        self.x.XFree(image)
        return found


WHITE = 0xFFFFFF


def white_runs(values):
    runs, start = [], None
    for i, v in enumerate(values + [0]):
        if v == WHITE and start is None:
            start = i
        elif v != WHITE and start is not None:
            runs.append((start, i))
            start = None
    return runs


class Runner:
    def __init__(self, x11, core):
        self.x11, self.core = x11, core
        self.list_rects = {}  # program -> the list's inside, relative to its window

    def start(self, program, folder):
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        begin = time.perf_counter()
        process = subprocess.Popen([program], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, preexec_fn=lambda: os.sched_setaffinity(0, {self.core}))
        return begin, process

    def wait_window(self, process, deadline):
        while time.perf_counter() < deadline:
            window = self.x11.window_of(process.pid)
            if window:
                return window
            time.sleep(0.001)
        sys.exit("no window appeared")

    def find_list(self, program, folder):
        """On the empty list: the list's inside is the tallest white run down the window's column
        x = 20, and the white run across its middle row."""
        begin, process = self.start(program, folder)
        try:
            window = self.wait_window(process, begin + 30)
            deadline = time.perf_counter() + 10
            while time.perf_counter() < deadline:
                wx, wy = self.x11.origin(window)
                column = self.x11.pixels(wx + 20, wy, 1, 460)
                tall = [r for r in white_runs(column) if r[1] - r[0] > 100]
                if tall:
                    top, bottom = max(tall, key=lambda r: r[1] - r[0])
                    row = self.x11.pixels(wx, wy + (top + bottom) // 2, 400, 1)
                    left, right = next(r for r in white_runs(row) if r[0] <= 20 < r[1])
                    self.list_rects[program] = (left, top, right - left, bottom - top)
                    return
                time.sleep(0.01)
            sys.exit("%s: the list was not found on the screen" % program)
        finally:
            self.stop(process)

    def measure(self, program, folder, empty):
        """Seconds from the exec to the list painted (with text in its first rows unless the list is
        empty), and the peak resident KiB."""
        left, top, width, height = self.list_rects[program]
        begin, process = self.start(program, folder)
        try:
            window = self.wait_window(process, begin + 60)
            while time.perf_counter() < begin + 60:
                wx, wy = self.x11.origin(window)
                # The first rows of the list: painted once they show white and text both, or white
                # alone for an empty list (an unpainted window shows the black of the root).
                values = self.x11.colours(wx + left + 2, wy + top + 1, min(width - 4, 120), min(height - 2, 40))
                if WHITE in values and (len(values) == 1) == empty:
                    seconds = time.perf_counter() - begin
                    return seconds, peak_kib(process.pid)
                time.sleep(0.002)
            sys.exit("%s: the list was never painted" % program)
        finally:
            self.stop(process)

    @staticmethod
    def stop(process):
        process.send_signal(signal.SIGKILL)
        process.wait()


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def check_order(floor, order_tool, folder):
    """The rows where the floor's order and the program's display order differ."""
    mine = subprocess.run([floor, "--print"], cwd=folder, check=True, capture_output=True).stdout.split(b"\n")
    shown = subprocess.run([order_tool], cwd=folder, check=True, capture_output=True).stdout.split(b"\n")
    if len(mine) != len(shown):
        return -1
    return sum(a != b for a, b in zip(mine, shown))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--core", type=int, default=7)
    parser.add_argument("--entries", type=int, default=1_000_000)
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=PROGRAM")
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox"):
        if not shutil.which(tool):
            print("%s is missing (scripts/setup --tests installs it)" % tool, file=sys.stderr)
            sys.exit(77)
    build = os.path.abspath(args.build)
    floor = os.path.join(build, "bench", "list_window_floor")
    order_tool = os.path.join(build, "bench", "list_display_order")
    programs = {"floor": floor, "program": os.path.join(build, "Vantorel")}
    for also in args.also:
        label, _, path = also.partition("=")
        programs[label] = os.path.abspath(path)

    work = tempfile.mkdtemp(prefix="vantorel-list-startup-")
    helpers = []
    try:
        sizes = {}
        lists = {"empty": [], "series": series_names(args.entries), "varied": varied_names(args.entries)}
        for case, names in lists.items():
            sizes[case] = make_collection(os.path.join(work, case), names)
        del lists
        for case in ("series", "varied"):
            differ = check_order(floor, order_tool, os.path.join(work, case))
            print("order of the floor against the display order, %s: %s" %
                  (case, "the same" if differ == 0 else "%d rows differ" % differ))
            if differ != 0:
                sys.exit(1)

        display = ":%d" % (100 + os.getpid() % 400)
        helper_cores = [args.core + 1, args.core + 2]
        helpers.append(subprocess.Popen(["taskset", "-c", str(helper_cores[0]), "Xvfb", display, "-screen", "0",
                                         "1280x1024x24", "-br", "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.environ["DISPLAY"] = display
        for _ in range(200):
            if X11.reachable():
                break
            time.sleep(0.05)
        helpers.append(subprocess.Popen(["taskset", "-c", str(helper_cores[1]), "openbox", "--sm-disable"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1)
        os.sched_setaffinity(0, {args.core + 3})
        x11 = X11()
        runner = Runner(x11, args.core)
        for program in programs.values():
            runner.find_list(program, os.path.join(work, "empty"))

        pairs = [(label, case) for label in programs for case in sizes]
        for label, case in pairs:  # one run each to warm the caches, not counted
            runner.measure(programs[label], os.path.join(work, case), sizes[case] == 0)
        times = {pair: [] for pair in pairs}
        peaks = {pair: [] for pair in pairs}
        rnd = random.Random()
        for _ in range(args.runs):
            rnd.shuffle(pairs)
            for label, case in pairs:
                seconds, kib = runner.measure(programs[label], os.path.join(work, case), sizes[case] == 0)
                times[(label, case)].append(seconds * 1e3)
                peaks[(label, case)].append(kib / 1024)

        with open("/proc/loadavg") as f:
            load = " ".join(f.read().split()[:3])
        print("exec -> window mapped with the list painted, under Xvfb + openbox; medians of %d runs, "
              "interleaved at random; program on core %d; load average %s" % (args.runs, args.core, load))
        print("%-7s %-8s %10s %8s %10s %10s   %s" % ("list", "program", "median ms", "/ floor", "peak MiB",
                                                   "above empty", "runs (ms)"))
        for case in sizes:
            floor_ms = statistics.median(times[("floor", case)])
            for label in programs:
                ms = statistics.median(times[(label, case)])
                peak = statistics.median(peaks[(label, case)])
                above = peak - statistics.median(peaks[(label, "empty")])
                share = ("%.2fx file" % (above * 1024 * 1024 / sizes[case])) if sizes[case] else ""
                print("%-7s %-8s %10.1f %7.2fx %10.1f %10.1f %s  %s" % (
                    case, label, ms, ms / floor_ms, peak, above, share,
                    " ".join("%.0f" % t for t in times[(label, case)])))
            print("        list file %.1f MiB" % (sizes[case] / 1024 / 1024))
    finally:
        for helper in reversed(helpers):
            helper.terminate()
            helper.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
