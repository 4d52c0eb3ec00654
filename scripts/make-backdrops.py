#!/usr/bin/env python3
"""Writes the backdrop pictures the shell's panels show behind their pages:
webui/fake-blur/taskbar-bg.png (the taskbar) and webui/fake-blur/search_start.png (the start menu
and search). Soft, blurred-looking colour fields; run again to regenerate them."""
import math
import os
import struct
import sys
import zlib


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x / (width - 1), y / (height - 1))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        out.write(chunk(b"IEND", b""))


def mix(a, b, t):
    return [round(a[i] + (b[i] - a[i]) * t) for i in range(len(a))]


def glow(x, y, cx, cy, radius):
    d = math.hypot(x - cx, y - cy) / radius
    return max(0.0, 1.0 - d) ** 2


def taskbar(x, y):
    base = mix([24, 32, 52, 235], [16, 20, 34, 245], y)
    light = glow(x, y, 0.3, 0.0, 0.6) * 0.35 + glow(x, y, 0.78, 0.2, 0.5) * 0.25
    return mix(base, [74, 98, 148, 240], light)


def search_start(x, y):
    base = mix([30, 40, 68, 240], [20, 22, 38, 245], y)
    blue = glow(x, y, 0.2, 0.15, 0.7) * 0.55
    violet = glow(x, y, 0.85, 0.35, 0.6) * 0.4
    colour = mix(base, [58, 104, 196, 240], blue)
    return mix(colour, [112, 72, 160, 240], violet)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "webui", "fake-blur")
    os.makedirs(root, exist_ok=True)
    png(os.path.join(root, "taskbar-bg.png"), 480, 24, taskbar)
    png(os.path.join(root, "search_start.png"), 170, 180, search_start)
    return 0


if __name__ == "__main__":
    sys.exit(main())
