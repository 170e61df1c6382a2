#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Render the scalable icon to the PNG sizes installed beside it.

Usage: scripts/make-icons.py [OUT_DIR]

Reads assets/example.vantorel.Vantorel.svg and writes icon-16.png, icon-48.png,
icon-128.png and icon-256.png (full colour, with an alpha channel) and vantorel.png, the
program's own 32-pixel, 16-colour window icon (15 colours and a transparent one), to OUT_DIR
(default: assets/). Every background is transparent. Needs only Debian's librsvg2-2 and
libcairo2 (through ctypes); the output depends on nothing but the SVG.
"""

import ctypes
import os
import struct
import sys
import zlib

SIZES = (16, 48, 128, 256)
WINDOW_ICON = 32


def pixels_of(cairo, surface, size):
    """The surface's pixels as (r, g, b, a) tuples, row by row, not premultiplied."""
    cairo.cairo_surface_flush(surface)
    stride = cairo.cairo_image_surface_get_stride(surface)
    data = ctypes.string_at(cairo.cairo_image_surface_get_data(surface), stride * size)
    pixels = []
    for y in range(size):
        for x in range(size):
            b, g, r, a = data[y * stride + 4 * x:y * stride + 4 * x + 4]  # ARGB32, little-endian
            if a:
                r, g, b = (min(255, (c * 255 + a // 2) // a) for c in (r, g, b))
            pixels.append((r, g, b, a))
    return pixels


def median_cut(colours, count):
    """At most COUNT colours standing for COLOURS: the box with the widest channel is split at
    its median until there are COUNT boxes; each gives its mean."""
    boxes = [sorted(colours)]
    while len(boxes) < count:
        def spread(box):
            return max(max(c[i] for c in box) - min(c[i] for c in box) for i in range(3))
        box = max((b for b in boxes if len(b) > 1), key=spread, default=None)
        if box is None:
            break
        channel = max(range(3), key=lambda i: max(c[i] for c in box) - min(c[i] for c in box))
        box.sort(key=lambda c: (c[channel], c))
        boxes.remove(box)
        boxes += [box[:len(box) // 2], box[len(box) // 2:]]
    return sorted(tuple(sum(c[i] for c in box) // len(box) for i in range(3)) for box in boxes)


def write_palette_png(path, size, pixels):
    """A 4-bit palette PNG: index 0 transparent (pixels less than half covered), 15 colours."""
    opaque = [p[:3] for p in pixels if p[3] >= 128]
    palette = [(0, 0, 0)] + median_cut(opaque, 15)

    def nearest(colour):
        return min(range(1, len(palette)),
                   key=lambda i: sum((palette[i][k] - colour[k]) ** 2 for k in range(3)))

    rows = b""
    for y in range(size):
        indices = [nearest(p[:3]) if p[3] >= 128 else 0 for p in pixels[y * size:(y + 1) * size]]
        rows += b"\0" + bytes(indices[x] << 4 | indices[x + 1] for x in range(0, size, 2))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
           + chunk(b"PLTE", b"".join(bytes(c) for c in palette))
           + chunk(b"tRNS", b"\0")
           + chunk(b"IDAT", zlib.compress(rows, 9))
           + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(png)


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
    cairo.cairo_surface_flush.argtypes = [ctypes.c_void_p]
    cairo.cairo_image_surface_get_stride.argtypes = [ctypes.c_void_p]
    cairo.cairo_image_surface_get_data.restype = ctypes.c_void_p
    cairo.cairo_image_surface_get_data.argtypes = [ctypes.c_void_p]

    handle = rsvg.rsvg_handle_new_from_file(svg, None)
    if not handle:
        sys.exit("cannot read %s" % svg.decode())

    class Rect(ctypes.Structure):
        _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double),
                    ("width", ctypes.c_double), ("height", ctypes.c_double)]

    for size in SIZES + (WINDOW_ICON,):
        surface = cairo.cairo_image_surface_create(0, size, size)  # CAIRO_FORMAT_ARGB32, clear
        context = cairo.cairo_create(surface)
        viewport = Rect(0, 0, size, size)
        if not rsvg.rsvg_handle_render_document(handle, context, ctypes.byref(viewport), None):
            sys.exit("cannot render %s at %d px" % (svg.decode(), size))
        if size == WINDOW_ICON:
            path = os.path.join(out, "vantorel.png")
            write_palette_png(path, size, pixels_of(cairo, surface, size))
        else:
            path = os.path.join(out, "icon-%d.png" % size)
            if cairo.cairo_surface_write_to_png(surface, path.encode()) != 0:
                sys.exit("cannot write %s" % path)
        cairo.cairo_destroy(context)
        cairo.cairo_surface_destroy(surface)
        print("wrote", path)


if __name__ == "__main__":
    main()
