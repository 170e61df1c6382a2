#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Render the scalable icon to the PNG sizes installed beside it.

Usage: scripts/make-icons.py [OUT_DIR]

Reads assets/example.vantorel.Vantorel.svg and writes icon-16.png, icon-48.png,
icon-128.png and icon-256.png to OUT_DIR (default: assets/). The 32-pixel icon is the
program's own 16-colour window icon, assets/vantorel.png, and is not rendered. Needs only
Debian's librsvg2-2 and libcairo2 (through ctypes).
"""

import ctypes
import os
import sys

SIZES = (16, 48, 128, 256)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets")
    svg = os.path.join(root, "assets", "example.vantorel.Vantorel.svg").encode()

    rsvg = ctypes.CDLL("librsvg-2.so.2")
    cairo = ctypes.CDLL("libcairo.so.2")
    rsvg.rsvg_handle_new_from_file.restype = ctypes.c_void_p
    rsvg.rsvg_handle_new_from_file.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    rsvg.rsvg_handle_render_document.argtypes = [ctypes.c_void_p, ctypes.c_void_p,
                                                 ctypes.c_void_p, ctypes.c_void_p]
    cairo.cairo_image_surface_create.restype = ctypes.c_void_p
    cairo.cairo_create.restype = ctypes.c_void_p
    cairo.cairo_create.argtypes = [ctypes.c_void_p]
    cairo.cairo_surface_write_to_png.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    cairo.cairo_destroy.argtypes = [ctypes.c_void_p]
    cairo.cairo_surface_destroy.argtypes = [ctypes.c_void_p]

    handle = rsvg.rsvg_handle_new_from_file(svg, None)
    if not handle:
        sys.exit("cannot read %s" % svg.decode())

    class Rect(ctypes.Structure):
        _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double),
                    ("width", ctypes.c_double), ("height", ctypes.c_double)]

    for size in SIZES:
        surface = cairo.cairo_image_surface_create(0, size, size)  # CAIRO_FORMAT_ARGB32
        context = cairo.cairo_create(surface)
        viewport = Rect(0, 0, size, size)
        if not rsvg.rsvg_handle_render_document(handle, context, ctypes.byref(viewport), None):
            sys.exit("cannot render %s at %d px" % (svg.decode(), size))
        path = os.path.join(out, "icon-%d.png" % size)
        if cairo.cairo_surface_write_to_png(surface, path.encode()) != 0:
            sys.exit("cannot write %s" % path)
        cairo.cairo_destroy(context)
        cairo.cairo_surface_destroy(surface)
        print("wrote", path)


if __name__ == "__main__":
    main()
