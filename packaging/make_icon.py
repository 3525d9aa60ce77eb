#!/usr/bin/env python3
"""Draws the program icon: the blue badge with the white tick of the logo.

Writes the PNG sizes of the desktop icon theme and the Windows icon file with
the 256, 48, 32 and 16 pixel images. Standard library only, like the logo.
Run from anywhere: python3 packaging/make_icon.py
"""
import math
import os
import struct
import zlib

BADGE = (0x19, 0x76, 0xD2)
WHITE = (0xFF, 0xFF, 0xFF)
SAMPLES = 4
THEME_SIZES = (16, 32, 48, 64, 128, 256)
ICO_SIZES = (256, 48, 32, 16)
HERE = os.path.dirname(os.path.abspath(__file__))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def shapes(size):
    margin, side = 0.03 * size, 0.94 * size
    radius = 0.22 * size

    def badge(x, y):
        x0, y0, x1, y1 = margin, margin, margin + side, margin + side
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return math.hypot(x - cx, y - cy) <= radius

    # The tick of the logo's badge, in fractions of the badge's side.
    points = [(0.25, 0.513), (0.447, 0.724), (0.763, 0.276)]
    a, b, c = [(margin + u * side, margin + v * side) for u, v in points]
    # Thicker than in the logo so that it stays readable at 16 pixels.
    stroke = max(0.066 * side, 1.1)

    def tick(x, y):
        return seg_dist(x, y, *a, *b) <= stroke or seg_dist(x, y, *b, *c) <= stroke

    return [(badge, BADGE), (tick, WHITE)]


def render(size):
    layers = shapes(size)
    offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for oy in offsets:
                for ox in offsets:
                    colour = None
                    for inside, c in layers:
                        if inside(px + ox, py + oy):
                            colour = c
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = acc[3]
            if n == 0:
                row += b"\0\0\0\0"
            else:
                row += bytes([round(acc[0] / n), round(acc[1] / n), round(acc[2] / n), round(255 * n / SAMPLES ** 2)])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def ico(images):
    # PNG-compressed entries; a width or height of 256 is written as 0.
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for size, png in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return header + entries + data


def main():
    pngs = {size: render(size) for size in THEME_SIZES}
    for size, png in pngs.items():
        folder = os.path.join(HERE, "icons", "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "vetrano_gfi_tool.png"), "wb") as out:
            out.write(png)
    with open(os.path.join(HERE, "vetrano_gfi_tool.ico"), "wb") as out:
        out.write(ico([(size, pngs[size]) for size in ICO_SIZES]))


if __name__ == "__main__":
    main()
