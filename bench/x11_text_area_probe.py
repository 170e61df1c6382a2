#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The X side of bench/x11_text_area.sh: sends keys through XTEST and times, from the key to the
# moment the X server shows its effect:
#   program WINDOW SAVE_PATH PID
#                             the main window (of the process PID) with a cheat shown: Ctrl+End,
#                             a typed "w" at the end, Ctrl+A, Ctrl+C (until the program owns the
#                             clipboard), and Print to File (Enter in the save dialog until the
#                             file exists); prints "NAME MS" for each, then "memory_growth KIB":
#                             the program's peak resident memory from the click that shows the
#                             cheat to the end of the export, less its resident memory before
#                             the click.
#   floor                     opens a bare X window that paints a square on each key (the
#                             floor of a key's way to the screen), times keys sent to it and
#                             prints "key MS" for each of a few.
# A change on screen is a pixel of the watched area that differs from the area at rest, apart
# from the pixels that change at rest (the blinking caret).
import ctypes
import os
import subprocess
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
vp, ul, ci, ui = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
x11.XOpenDisplay.restype = vp
x11.XDefaultRootWindow.restype = ul
x11.XDefaultRootWindow.argtypes = [vp]
x11.XGetImage.restype = vp
x11.XGetImage.argtypes = [vp, ul, ci, ci, ui, ui, ul, ci]
x11.XTranslateCoordinates.argtypes = [vp, ul, ul, ci, ci, ctypes.POINTER(ci), ctypes.POINTER(ci), ctypes.POINTER(ul)]
x11.XFlush.argtypes = [vp]
x11.XSync.argtypes = [vp, ci]
x11.XFree.argtypes = [vp]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [vp, ul]
x11.XStringToKeysym.restype = ul
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ul
x11.XInternAtom.argtypes = [vp, ctypes.c_char_p, ci]
x11.XGetSelectionOwner.restype = ul
x11.XGetSelectionOwner.argtypes = [vp, ul]
x11.XSetSelectionOwner.argtypes = [vp, ul, ul, ul]
x11.XCreateSimpleWindow.restype = ul
x11.XCreateSimpleWindow.argtypes = [vp, ul, ci, ci, ui, ui, ui, ul, ul]
x11.XMapWindow.argtypes = [vp, ul]
x11.XSelectInput.argtypes = [vp, ul, ctypes.c_long]
x11.XNextEvent.argtypes = [vp, vp]
x11.XPending.argtypes = [vp]
x11.XDefaultGC.restype = vp
x11.XDefaultGC.argtypes = [vp, ci]
x11.XFillRectangle.argtypes = [vp, ul, vp, ci, ci, ui, ui]
x11.XClearWindow.argtypes = [vp, ul]
x11.XStoreName.argtypes = [vp, ul, ctypes.c_char_p]
xtst.XTestFakeKeyEvent.argtypes = [vp, ui, ci, ul]
xtst.XTestFakeMotionEvent.argtypes = [vp, ci, ci, ci, ul]
xtst.XTestFakeButtonEvent.argtypes = [vp, ui, ci, ul]


class XImage(ctypes.Structure):
    _fields_ = [("width", ci), ("height", ci), ("xoffset", ci), ("format", ci), ("data", vp),
                ("byte_order", ci), ("bitmap_unit", ci), ("bitmap_bit_order", ci), ("bitmap_pad", ci),
                ("depth", ci), ("bytes_per_line", ci), ("bits_per_pixel", ci)]


# Between two looks at the screen: each look makes the X server copy the whole watched area, and
# looking without a pause keeps it from serving the program (a key then seems to take 20 to 35
# ms instead of 8 to 11); a look every 2 ms leaves it free and still times to a few ms.
POLL = 0.002
display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)


def grab(area):
    x, y, w, h = area
    image = x11.XGetImage(display, root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    header = ctypes.cast(image, ctypes.POINTER(XImage)).contents
    data = ctypes.string_at(header.data, header.bytes_per_line * h)
    x11.XFree(header.data)
    x11.XFree(image)
    return int.from_bytes(data, "little")


def at_rest(area, seconds=1.2):
    """The area as it rests, and the mask of its pixels that change meanwhile (the caret)."""
    time.sleep(0.3)
    base = grab(area)
    moving = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        moving |= grab(area) ^ base
        time.sleep(0.02)
    return base, ~moving


def key(name, press):
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    xtst.XTestFakeKeyEvent(display, code, 1 if press else 0, 0)


def chord(*names):
    for n in names:
        key(n, True)
    for n in reversed(names):
        key(n, False)
    x11.XFlush(display)


def until(done, what, limit=60.0):
    start = time.perf_counter()
    while not done():
        time.sleep(POLL)
        if time.perf_counter() - start > limit:
            subprocess.run(["import", "-window", "root", "/tmp/x11_text_area_failed.png"])
            sys.exit("%s: nothing within %d s (screen in /tmp/x11_text_area_failed.png)" % (what, limit))
    return time.perf_counter() - start


def timed_change(area, *keys):
    base, mask = at_rest(area)
    start = time.perf_counter()
    chord(*keys)
    until(lambda: (grab(area) ^ base) & mask, "+".join(keys))
    return (time.perf_counter() - start) * 1e3


def origin(window):
    wx, wy, child = ci(), ci(), ul()
    x11.XTranslateCoordinates(display, window, root, 0, 0, ctypes.byref(wx), ctypes.byref(wy), ctypes.byref(child))
    return wx.value, wy.value


def column(x, top, bottom):
    rows = bottom - top
    value = grab((x, top, 1, rows))
    return [(value >> (32 * i)) & 0xFFFFFF for i in range(rows)]


def list_top(window):
    """The list's top on the screen: down the column x = 20, Edit1 is the first light run, the
    list the first one longer than 100 pixels."""
    wx, wy = origin(window)
    values = column(wx + 20, wy, wy + 200)
    runs, start = [], None
    for i, v in enumerate(values + [0]):
        light = v > 0x808080
        if light and start is None:
            start = i
        elif not light and start is not None:
            runs.append((start, i))
            start = None
    lists = [r for r in runs if r[1] - r[0] > 100]
    if not lists:
        sys.exit("the list was not found on the screen")
    return wx, wy + lists[0][0]


def click(x, y):
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    x11.XSync(display, 0)
    time.sleep(0.2)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XFlush(display)


def status_kib(pid, field):
    for line in open("/proc/%d/status" % pid):
        if line.startswith(field + ":"):
            return int(line.split()[1])


def program(window, save_path, pid):
    time.sleep(1.0)  # the window painted
    # Memo1 starts at the list's top, 168 px right of the client; its text less the scroll bars.
    wx, top = list_top(window)
    area = (wx + 168 + 2, top + 2, 545 - 4 - 20, 369 - 4 - 20)
    scroll_bar = (wx + 713 - 8, top + 150)
    with open("/proc/%d/clear_refs" % pid, "w") as f:
        f.write("5")  # the peak starts again from the resident memory now
    resident = status_kib(pid, "VmRSS")
    click(wx + 40, top + 8)  # the list's first row
    until(lambda: grab((scroll_bar[0], scroll_bar[1], 1, 1)) & 0xFFFFFF != 0, "showing the cheat")
    time.sleep(3.0)  # the text set and painted
    click(area[0] + 100, area[1] + 40)  # the keys go to Memo1
    print("ctrl_end %.2f" % timed_change(area, "Control_L", "End"))
    print("type_key %.2f" % timed_change(area, "w"))
    print("select_all %.2f" % timed_change(area, "Control_L", "a"))

    # The clipboard is this probe's first; the copy has happened once the program owns it.
    clipboard = x11.XInternAtom(display, b"CLIPBOARD", 0)
    mine = x11.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
    x11.XSetSelectionOwner(display, clipboard, mine, 0)
    x11.XSync(display, 0)
    time.sleep(0.3)
    start = time.perf_counter()
    chord("Control_L", "c")
    until(lambda: x11.XGetSelectionOwner(display, clipboard) not in (mine, 0), "the copy")
    print("copy %.2f" % ((time.perf_counter() - start) * 1e3))

    # Print to File: the save dialog opens with the focus in its name box.
    chord("Alt_L", "f")
    time.sleep(0.3)
    chord("p")
    deadline = time.monotonic() + 30
    while subprocess.run(["xdotool", "getactivewindow", "getwindowname"], capture_output=True,
                         text=True).stdout.strip() == "Vantorel - Lanterfold Edition":
        if time.monotonic() > deadline:
            sys.exit("the save dialog did not open")
        time.sleep(0.05)
    time.sleep(0.5)
    subprocess.run(["xdotool", "type", "--delay", "5", save_path], check=True)
    time.sleep(0.5)
    start = time.perf_counter()
    chord("Return")
    until(lambda: os.path.exists(save_path), "the export")
    print("print_to_file %.2f" % ((time.perf_counter() - start) * 1e3))
    time.sleep(0.5)  # the export's handler has returned
    print("memory_growth %d" % (status_kib(pid, "VmHWM") - resident))


def floor():
    window = x11.XCreateSimpleWindow(display, root, 100, 100, 400, 300, 0, 0, 0xFFFFFF)
    x11.XStoreName(display, window, b"Key floor")
    x11.XSelectInput(display, window, 1 | 0x8000)  # KeyPress, Exposure
    x11.XMapWindow(display, window)
    x11.XSync(display, 0)
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Key floor$", "windowactivate", "--sync"],
                   capture_output=True, timeout=30)
    pid = os.fork()
    if pid == 0:  # the painting client, a connection of its own
        own = x11.XOpenDisplay(None)
        x11.XSelectInput(own, window, 1)
        x11.XSync(own, 0)
        event = ctypes.create_string_buffer(192)
        gc = x11.XDefaultGC(own, 0)
        n = 0
        while True:
            x11.XNextEvent(own, event)
            if int.from_bytes(event.raw[:4], "little") == 2:  # KeyPress
                n += 1
                x11.XFillRectangle(own, window, gc, 20 * (n % 15), 20 * (n // 15 % 10), 12, 12)
                x11.XFlush(own)
    try:
        time.sleep(0.5)
        x, y = origin(window)
        area = (x + 10, y + 10, 380, 280)
        for _ in range(5):
            print("key %.2f" % timed_change(area, "w"))
    finally:
        os.kill(pid, 9)
        os.waitpid(pid, 0)


if __name__ == "__main__":
    if sys.argv[1] == "program":
        program(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]))
    else:
        floor()
