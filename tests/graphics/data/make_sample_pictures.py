#!/usr/bin/env python3
"""Writes the sample game's pictures into sample/Graph (committed as made).

  title.png  320x240 RGBA: a colour gradient inside a soft-edged circle, clear outside
  tile.bmp   64x48 24-bit: a checked tile
Run from the repository root: python3 tests/graphics/data/make_sample_pictures.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join("sample", "Graph")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def title():
    w, h = 320, 240
    raw = bytearray()
    for y in range(h):
        line = bytearray()
        for x in range(w):
            r = math.hypot(x - w / 2, y - h / 2)
            a = 255 if r < 100 else (0 if r > 116 else int((116 - r) * 255 / 16))
            line += bytes([(x * 255) // (w - 1), (y * 255) // (h - 1), 160, a])
        # Filter "sub": each byte less the one a pixel before, which keeps a gradient small.
        raw.append(1)
        raw += bytes((line[i] - (line[i - 4] if i >= 4 else 0)) & 0xFF for i in range(len(line)))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, "title.png"), "wb") as f:
        f.write(data)


def tile():
    w, h = 64, 48
    stride = (3 * w + 3) & ~3
    rows = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            on = ((x // 8) + (y // 8)) % 2
            row += bytes([200, 120, 40]) if on else bytes([40, 60, 90])
        rows += row + bytes(stride - len(row))
    header = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(os.path.join(OUT, "tile.bmp"), "wb") as f:
        f.write(header + info + rows)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    title()
    tile()
