#!/usr/bin/env python3
"""Writes the sample game's pictures into sample/Graph (committed as made).

  title.png  320x240 RGBA: a colour gradient inside a soft-edged circle, clear outside
  tile.bmp   64x48 24-bit: a checked tile
  digits.png 192x24 RGBA: twelve 16x24 glyph cells, the digits 0-9, minus and plus
  plasma.png 180x80 RGBA: opaque, its blue channel an index into a palette
  glow.pal   256 little-endian 32-bit colours from black through red and yellow to white
  face02.png 288x192 RGBA: six 96x96 cells of the story's speaker, three a row
             (0 smiling, 1 surprised, 2 eyes closed, 3 talking, 4 sad, 5 winking)
  spark.png  16x16 RGBA: an opaque warm glow fading to black, for added drawing
  ch01001.png 120x280 RGBA: a standing figure (head, body, arms), clear outside
  menu.png   252x120 RGBA: the sprite menu's panel (132x120, its three items drawn
             plain) and, to its right, the three items lit, 120x32 each
Run from the repository root: python3 tests/graphics/data/make_sample_pictures.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join("sample", "Graph")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(name, w, h, pixel):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw += bytes(pixel(x, y))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


# Seven segments a, b, c, d, e, f, g (top, top right, bottom right, bottom,
# bottom left, top left, middle) lit per glyph; the plus adds a vertical bar.
SEGMENTS = ["abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg", "g", "g"]


def digits():
    cell_w, cell_h = 16, 24

    def lit(g, x, y):
        seg = SEGMENTS[g]
        top, mid, bottom = 2 <= y <= 4, 11 <= y <= 13, 19 <= y <= 21
        left, right = 2 <= x <= 4, 11 <= x <= 13
        upper, lower = 3 <= y <= 12, 12 <= y <= 20
        inner = 3 <= x <= 12
        return (("a" in seg and top and inner) or ("d" in seg and bottom and inner) or ("g" in seg and mid and inner)
                or ("b" in seg and right and upper) or ("c" in seg and right and lower)
                or ("f" in seg and left and upper) or ("e" in seg and left and lower)
                or (g == 11 and 7 <= x <= 8 and 7 <= y <= 17))

    png("digits.png", 12 * cell_w, cell_h,
        lambda x, y: (120, 230, 255, 255) if lit(x // cell_w, x % cell_w, y) else (0, 0, 0, 0))


def plasma():
    def index(x, y):
        v = math.sin(x / 11.0) + math.sin(y / 7.0) + math.sin((x + y) / 17.0) + math.sin(math.hypot(x - 90, y - 40) / 6.0)
        return int((v + 4) * 255 / 8)

    png("plasma.png", 180, 80, lambda x, y: (0, 0, index(x, y), 255))


def glow():
    entries = bytearray()
    for i in range(256):
        r = min(255, i * 3)
        g = min(255, max(0, i * 3 - 255))
        b = min(255, max(0, i * 3 - 510))
        entries += struct.pack("<I", 0xFF000000 | r << 16 | g << 8 | b)
    with open(os.path.join(OUT, "glow.pal"), "wb") as f:
        f.write(entries)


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


def face():
    cell = 96

    def pixel(x, y):
        e = (y // cell) * 3 + x // cell
        cx, cy = x % cell - 48, y % cell - 54
        head = cx * cx + cy * cy
        if head > 40 * 40:
            # The hair behind the head, down to the shoulders.
            if abs(cx) < 44 and -44 < cy < 30 and cx * cx + (cy + 6) * (cy + 6) < 46 * 46:
                return (70, 40, 30, 255)
            return (0, 0, 0, 0)
        if cy < -18 + abs(cx) // 6:
            return (70, 40, 30, 255)  # fringe
        for ex in (-15, 15):
            dx, dy = cx - ex, cy + 4
            closed = e == 2 or (e == 5 and ex > 0)
            if closed and abs(dy) <= 1 and abs(dx) <= 6:
                return (50, 30, 30, 255)
            if not closed and dx * dx + dy * dy <= (30 if e == 1 else 22):
                return (40, 30, 60, 255)
        my = cy - 16
        if e in (1, 3):
            r = 7 if e == 1 else 5
            if cx * cx + my * my * 2 <= r * r:
                return (170, 60, 70, 255)
        else:
            bend = -1 if e == 4 else 1
            if abs(cx) <= 10 and abs(my - bend * (100 - cx * cx) // 40) <= 1:
                return (170, 60, 70, 255)
        if e != 4 and (cx + 24) ** 2 + (cy - 8) ** 2 <= 25 or e != 4 and (cx - 24) ** 2 + (cy - 8) ** 2 <= 25:
            return (245, 170, 160, 255)  # cheeks
        return (250, 222, 196, 255)

    png("face02.png", 3 * cell, 2 * cell, pixel)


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


def spark():
    def pixel(x, y):
        d = math.hypot(x - 7.5, y - 7.5) / 8.0
        v = max(0.0, 1.0 - d) ** 2
        return (int(255 * v), int(220 * v), int(140 * v), 255)
    png("spark.png", 16, 16, pixel)


def stand():
    def pixel(x, y):
        head = math.hypot(x - 60, y - 36) <= 28
        body = 40 <= x < 80 and 66 <= y < 200 or abs(x - 60) <= 45 - (y - 80) // 6 and 80 <= y < 200
        legs = 200 <= y < 276 and (38 <= x < 56 or 64 <= x < 82)
        if head:
            return (0xF0, 0xD0, 0xB8, 255)
        if body:
            return (0x40, 0x60, 0xC0 - (y - 66) // 2, 255)
        if legs:
            return (0x30, 0x30, 0x48, 255)
        return (0, 0, 0, 0)
    png("ch01001.png", 120, 280, pixel)


# Letters of a 3 x 5 block font, one string of three cells a row.
LETTERS = {
    "R": ["##.", "#.#", "##.", "#.#", "#.#"], "E": ["###", "#..", "##.", "#..", "###"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."], "G": [".##", "#..", "#.#", "#.#", ".##"],
    "N": ["#.#", "###", "###", "#.#", "#.#"], "B": ["##.", "#.#", "##.", "#.#", "##."],
    "L": ["#..", "#..", "#..", "#..", "###"], "U": ["#.#", "#.#", "#.#", "#.#", "###"],
}


def lettered(word, x, y, left, top, width, height, scale=4):
    """True where (x, y) falls on the word, centred in the given box."""
    span = len(word) * 4 * scale - scale
    lx, ly = x - (left + (width - span) // 2), y - (top + (height - 5 * scale) // 2)
    if lx < 0 or ly < 0 or lx >= span or ly >= 5 * scale:
        return False
    cell, col = divmod(lx // scale, 4)
    return col < 3 and LETTERS[word[cell]][ly // scale][col] == "#"


def menu():
    words = ["RED", "GREEN", "BLUE"]
    lit = [(220, 90, 80), (80, 180, 100), (80, 120, 230)]

    def pixel(x, y):
        if x < 132:
            if x < 2 or y < 2 or x >= 130 or y >= 118:
                return (200, 208, 224, 255)
            for i, word in enumerate(words):
                top = 6 + 38 * i
                if 6 <= x < 126 and top <= y < top + 32:
                    return (170, 180, 200, 255) if lettered(word, x, y, 6, top, 120, 32) else (64, 72, 100, 255)
            return (30, 36, 56, 200)
        i, cx, cy = y // 32, x - 132, y % 32
        if i > 2:
            return (0, 0, 0, 0)
        if cx < 2 or cy < 2 or cx >= 118 or cy >= 30:
            return (255, 255, 255, 255)
        return (255, 255, 255, 255) if lettered(words[i], cx, cy, 0, 0, 120, 32) else lit[i] + (255,)
    png("menu.png", 252, 120, pixel)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    title()
    tile()
    digits()
    plasma()
    glow()
    face()
    spark()
    stand()
    menu()
