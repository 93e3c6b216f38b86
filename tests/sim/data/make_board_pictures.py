#!/usr/bin/env python3
"""Writes the close-up pictures of the sample map board into sample/Graph
(committed as made): mppos001-003.bmp, one per place, and mppos999.bmp, the
picture of no place. 64x48 24-bit BMPs.
Run from the repository root: python3 tests/sim/data/make_board_pictures.py
"""
import os
import struct

OUT = os.path.join("sample", "Graph")
W, H = 64, 48


def bmp(name, pixel):
    stride = (3 * W + 3) & ~3
    rows = bytearray()
    for y in range(H - 1, -1, -1):
        row = bytearray()
        for x in range(W):
            r, g, b = pixel(x, y)
            row += bytes([b, g, r])
        rows += row + bytes(stride - len(row))
    header = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(header + info + rows)


def frame(inner):
    def pixel(x, y):
        if x < 2 or y < 2 or x >= W - 2 or y >= H - 2:
            return (240, 230, 200)
        return inner(x, y)
    return pixel


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    sky = lambda y: (90 + y, 140 + y, 200)
    # A mill: a brown tower with crossed sails.
    bmp("mppos001.bmp", frame(lambda x, y: (150, 100, 50) if 26 <= x < 38 and y >= 20
                              else (220, 220, 220) if abs(x - 32) == abs(y - 18) and y < 34 else sky(y)))
    # A well: a grey ring over grass.
    bmp("mppos002.bmp", frame(lambda x, y: (130, 130, 140) if 200 <= (x - 32) ** 2 + (y - 28) ** 2 * 2 <= 420
                              else (70, 140, 60) if y >= 24 else sky(y)))
    # A gate: two posts and a lintel.
    bmp("mppos003.bmp", frame(lambda x, y: (170, 60, 50) if (16 <= x < 22 or 42 <= x < 48) and y >= 12
                              or (10 <= x < 54 and 10 <= y < 16) else (200, 190, 150) if y >= 36 else sky(y)))
    # No place: plain paper.
    bmp("mppos999.bmp", frame(lambda x, y: (230, 220, 190)))
