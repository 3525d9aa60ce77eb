#!/usr/bin/env python3
"""Draws vetrano-logo.png: a blue badge with a white tick and the word VETRANO.

Standard library only; shapes are signed-distance tests, supersampled for
smooth edges. The image is drawn at twice its shown size for sharp HiDPI output.
Run: python3 make_logo.py [output.png]
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 520, 192
SAMPLES = 4
BADGE = (0x19, 0x76, 0xD2)
WORD = (0x0D, 0x47, 0xA1)
WHITE = (0xFF, 0xFF, 0xFF)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    if length2 == 0:
        return math.hypot(px - ax, py - ay)
    t = ((px - ax) * dx + (py - ay) * dy) / length2
    t = max(0.0, min(1.0, t))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


class Capsule:
    def __init__(self, a, b, r):
        self.a, self.b, self.r = a, b, r
        self.box = (min(a[0], b[0]) - r, min(a[1], b[1]) - r, max(a[0], b[0]) + r, max(a[1], b[1]) + r)

    def inside(self, x, y):
        return seg_dist(x, y, *self.a, *self.b) <= self.r


class RoundRect:
    def __init__(self, x0, y0, x1, y1, radius):
        self.r = radius
        self.box = (x0, y0, x1, y1)

    def inside(self, x, y):
        x0, y0, x1, y1 = self.box
        cx = min(max(x, x0 + self.r), x1 - self.r)
        cy = min(max(y, y0 + self.r), y1 - self.r)
        return math.hypot(x - cx, y - cy) <= self.r


class Ring:
    """Stroke around a stadium (a segment widened by radius), optionally only right of min_x."""

    def __init__(self, a, b, radius, half_width, min_x=None):
        self.a, self.b, self.radius, self.hw, self.min_x = a, b, radius, half_width, min_x
        pad = radius + half_width
        self.box = (min(a[0], b[0]) - pad, min(a[1], b[1]) - pad, max(a[0], b[0]) + pad, max(a[1], b[1]) + pad)

    def inside(self, x, y):
        if self.min_x is not None and x < self.min_x:
            return False
        return abs(seg_dist(x, y, *self.a, *self.b) - self.radius) <= self.hw


def letters(x0, y0, h, stroke):
    """Geometric capitals on a grid of height h: their shapes and widths (in h)."""
    r = stroke / 2

    def P(u, v, ox):
        return (ox + u * h, y0 + v * h)

    def line(ox, u0, v0, u1, v1):
        return Capsule(P(u0, v0, ox), P(u1, v1, ox), r)

    glyphs = {
        "V": lambda o: [line(o, 0, 0, 0.31, 1), line(o, 0.31, 1, 0.62, 0)],
        "E": lambda o: [line(o, 0, 0, 0, 1), line(o, 0, 0, 0.5, 0), line(o, 0, 0.5, 0.44, 0.5), line(o, 0, 1, 0.5, 1)],
        "T": lambda o: [line(o, 0, 0, 0.6, 0), line(o, 0.3, 0, 0.3, 1)],
        "R": lambda o: [
            line(o, 0, 0, 0, 1),
            line(o, 0, 0, 0.3, 0),
            line(o, 0, 0.52, 0.3, 0.52),
            Ring(P(0.3, 0.26, o), P(0.3, 0.26, o), 0.26 * h, r, min_x=o + 0.3 * h),
            line(o, 0.28, 0.52, 0.56, 1),
        ],
        "A": lambda o: [line(o, 0, 1, 0.31, 0), line(o, 0.31, 0, 0.62, 1), line(o, 0.13, 0.64, 0.49, 0.64)],
        "N": lambda o: [line(o, 0, 1, 0, 0), line(o, 0, 0, 0.56, 1), line(o, 0.56, 1, 0.56, 0)],
        "O": lambda o: [Ring(P(0.31, 0.31, o), P(0.31, 0.69, o), 0.31 * h, r)],
    }
    widths = {"V": 0.62, "E": 0.5, "T": 0.6, "R": 0.56, "A": 0.62, "N": 0.56, "O": 0.62}
    return glyphs, widths


def scene():
    shapes = []
    badge = RoundRect(16, 20, 168, 172, 34)
    shapes.append((badge, BADGE))
    tick_r = 10
    shapes.append((Capsule((54, 98), (84, 130), tick_r), WHITE))
    shapes.append((Capsule((84, 130), (132, 62), tick_r), WHITE))

    h, stroke, gap = 54, 10, 11
    x = 196
    glyphs, widths = letters(0, (HEIGHT - h) / 2, h, stroke)
    for ch in "VETRANO":
        for s in glyphs[ch](x):
            shapes.append((s, WORD))
        x += widths[ch] * h + gap
    return shapes


def render(path):
    shapes = scene()
    rows = []
    offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    total = SAMPLES * SAMPLES
    for py in range(HEIGHT):
        row = bytearray([0])
        for px in range(WIDTH):
            near = [(s, c) for s, c in shapes if s.box[0] - 1 <= px <= s.box[2] + 1 and s.box[1] - 1 <= py <= s.box[3] + 1]
            if not near:
                row += b"\0\0\0\0"
                continue
            acc = [0.0, 0.0, 0.0, 0.0]
            for oy in offsets:
                for ox in offsets:
                    x, y = px + ox, py + oy
                    colour = None
                    for s, c in near:  # later shapes paint over earlier ones
                        if s.inside(x, y):
                            colour = c
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            if acc[3] == 0:
                row += b"\0\0\0\0"
            else:
                n = acc[3]
                row += bytes([round(acc[0] / n), round(acc[1] / n), round(acc[2] / n), round(255 * n / total)])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    render(sys.argv[1] if len(sys.argv) > 1 else "vetrano-logo.png")
