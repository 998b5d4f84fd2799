#!/usr/bin/env python3
"""Draws the launcher's icon and writes MirnOstrel.ico with one 32-bit PNG image per size.

The design: a rounded square of deep teal, a pale gold ring and a white chevron pointing up
(the start of a flight). Each size is drawn on its own with 4 x 4 supersampling, so small sizes
stay sharp. Run it from anywhere; it writes next to itself:

    python3 make_icon.py
"""

import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SUPERSAMPLING = 4

BACKGROUND_TOP = (18, 92, 104)
BACKGROUND_BOTTOM = (8, 44, 58)
RING = (236, 200, 112)
CHEVRON = (255, 255, 255)


def rounded_square_coverage(x, y, radius):
    """1 inside the unit square with corners rounded by radius, else 0 (coordinates in 0..1)."""
    cx = min(max(x, radius), 1.0 - radius)
    cy = min(max(y, radius), 1.0 - radius)
    return 1.0 if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius else 0.0


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def sample(x, y):
    """Premultiplied (r, g, b, a) of the design at (x, y) in 0..1, y pointing down."""
    if not rounded_square_coverage(x, y, 0.22):
        return (0.0, 0.0, 0.0, 0.0)
    t = y
    colour = [BACKGROUND_TOP[i] * (1 - t) + BACKGROUND_BOTTOM[i] * t for i in range(3)]
    ring_distance = abs(math.hypot(x - 0.5, y - 0.5) - 0.34)
    if ring_distance < 0.035:
        colour = list(RING)
    chevron = min(distance_to_segment(x, y, 0.30, 0.62, 0.50, 0.40),
                  distance_to_segment(x, y, 0.50, 0.40, 0.70, 0.62))
    if chevron < 0.065:
        colour = list(CHEVRON)
    return (colour[0], colour[1], colour[2], 255.0)


def render(size):
    rows = []
    n = SUPERSAMPLING
    for py in range(size):
        row = bytearray()
        for px in range(size):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    s = sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    for i in range(4):
                        total[i] += s[i] * (s[3] / 255.0 if i < 3 else 1.0)
            alpha = total[3] / (n * n)
            if alpha == 0:
                row += bytes(4)
                continue
            scale = 255.0 / total[3]
            row += bytes(round(total[i] * scale) for i in range(3)) + bytes([round(alpha)])
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        side = 0 if size == 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    images = [(size, png(size, render(size))) for size in SIZES]
    with open(os.path.join(here, "MirnOstrel.ico"), "wb") as out:
        out.write(ico(images))


if __name__ == "__main__":
    main()
