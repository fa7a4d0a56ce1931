#!/usr/bin/env python3
"""Draws the dialog's 43 x 72 greyscale portrait as an 8-bit BMP with a
256-entry grey palette: a head and shoulders, shaded from the upper left."""
import math
import struct
import sys

WIDTH, HEIGHT = 43, 72


def inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 < 1.0


def shade(x, y, cx, cy, rx, ry, base, spread):
    # Brighter towards the upper left, darker at the rim.
    dx, dy = (x - cx) / rx, (y - cy) / ry
    rim = min(1.0, math.hypot(dx, dy))
    light = 0.5 - 0.35 * dx - 0.35 * dy
    return base + spread * light - 40 * rim ** 4


def grey(x, y):
    value = 200 - 60 * y / HEIGHT  # backdrop
    if inside_ellipse(x, y, 21, 78, 26, 26):  # shoulders and jacket
        value = shade(x, y, 21, 70, 26, 20, 55, 50)
        if abs(x - 21) < 4 - (y - 52) * 0.05 and y > 52:  # shirt collar
            value = 225
    if inside_ellipse(x, y, 21, 47, 6, 8) and y > 42:  # neck
        value = shade(x, y, 21, 47, 6, 8, 150, 40)
    if inside_ellipse(x, y, 21, 29, 12, 16):  # face
        value = shade(x, y, 21, 29, 12, 16, 175, 60)
        if inside_ellipse(x, y, 16, 27, 2.2, 1.3) or inside_ellipse(x, y, 26, 27, 2.2, 1.3):
            value = 40  # eyes
        if inside_ellipse(x, y, 21, 38, 4, 1.0):
            value = 105  # mouth
        if abs(x - 21.5) < 1 and 28 < y < 34:
            value -= 25  # nose shadow
    if inside_ellipse(x, y, 21, 20, 13.5, 10) and y < 21 and not inside_ellipse(x, y, 21, 31, 11, 14):
        value = shade(x, y, 21, 16, 14, 8, 45, 40)  # hair
    return max(0, min(255, int(round(value))))


def bmp_bytes():
    stride = (WIDTH + 3) & ~3
    palette = b"".join(bytes((g, g, g, 0)) for g in range(256))
    rows = b""
    for y in reversed(range(HEIGHT)):  # BMP rows run bottom-up
        row = bytes(grey(x, y) for x in range(WIDTH))
        rows += row + b"\0" * (stride - WIDTH)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, len(rows), 3780, 3780, 256, 0)
    return header + info + palette + rows


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(bmp_bytes())
