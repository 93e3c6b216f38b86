#!/usr/bin/env python3
"""Writes the test pictures and, beside each, the pixels a decoder must give.

Every PNG colour type and bit depth (with and without tRNS) and BMPs of 8,
16, 24 and 32 bits at odd widths. The expected pixels (<name>.bgra: width and
height as two little-endian u32, then B, G, R, A bytes row by row from the
top) are computed here from the same sample values, not by decoding.
Run from this folder: python3 make_pictures.py
"""
import os
import struct
import zlib

OUT = "pictures"
W, H = 7, 5


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def pack_bits(values, depth):
    out, acc, n = bytearray(), 0, 0
    for v in values:
        acc = (acc << depth) | v
        n += depth
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def filter_rows(rows, bpp):
    """Each row gets filter none, sub, up, average or Paeth in turn."""
    out, prev = bytearray(), bytes(len(rows[0]))
    for y, row in enumerate(rows):
        kind = y % 5
        f = bytearray()
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 0:
                p = 0
            elif kind == 1:
                p = a
            elif kind == 2:
                p = b
            elif kind == 3:
                p = (a + b) // 2
            else:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            f.append((x - p) & 0xFF)
        out += bytes([kind]) + f
        prev = row
    return bytes(out)


def write_png(name, colour_type, depth, samples, palette=None, trns=None):
    """samples[y][x] is a tuple of channel values at the file's depth."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    rows = []
    for line in samples:
        flat = [v for px in line for v in px]
        if depth < 8:
            rows.append(pack_bits(flat, depth))
        elif depth == 8:
            rows.append(bytes(flat))
        else:
            rows.append(b"".join(struct.pack(">H", v) for v in flat))
    bpp = max(1, channels * depth // 8)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, depth, colour_type, 0, 0, 0))
    if palette:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    data += chunk(b"IDAT", zlib.compress(filter_rows(rows, bpp)))
    data += chunk(b"IEND", b"")
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(data)


def write_expected(name, pixels, width=W, height=H):
    with open(os.path.join(OUT, name + ".bgra"), "wb") as f:
        f.write(struct.pack("<II", width, height))
        for line in pixels:
            for b, g, r, a in line:
                f.write(bytes([b, g, r, a]))


def to8(v, depth):
    if depth == 16:
        return v >> 8
    return v * 255 // ((1 << depth) - 1)


def value(x, y, k, depth):
    return (x * 37 + y * 91 + k * 53 + x * y * 7) % (1 << depth)


def pngs():
    for depth in (1, 2, 4, 8, 16):
        for with_trns in (False, True):
            samples = [[(value(x, y, 0, depth),) for x in range(W)] for y in range(H)]
            key = samples[1][2][0]
            trns = struct.pack(">H", key) if with_trns else None
            exp = [[(to8(s[0], depth),) * 3 + ((0 if with_trns and s[0] == key else 255),) for s in line]
                   for line in samples]
            name = "grey%d%s" % (depth, "_trns" if with_trns else "")
            write_png(name, 0, depth, samples, trns=trns)
            write_expected(name, exp)
    for depth in (8, 16):
        for with_trns in (False, True):
            samples = [[tuple(value(x, y, k, depth) for k in range(3)) for x in range(W)] for y in range(H)]
            key = samples[3][4]
            trns = struct.pack(">HHH", *key) if with_trns else None
            exp = [[(to8(s[2], depth), to8(s[1], depth), to8(s[0], depth),
                     0 if with_trns and s == key else 255) for s in line] for line in samples]
            name = "rgb%d%s" % (depth, "_trns" if with_trns else "")
            write_png(name, 2, depth, samples, trns=trns)
            write_expected(name, exp)
        samples = [[tuple(value(x, y, k, depth) for k in range(2)) for x in range(W)] for y in range(H)]
        exp = [[(to8(s[0], depth),) * 3 + (to8(s[1], depth),) for s in line] for line in samples]
        write_png("greyalpha%d" % depth, 4, depth, samples)
        write_expected("greyalpha%d" % depth, exp)
        samples = [[tuple(value(x, y, k, depth) for k in range(4)) for x in range(W)] for y in range(H)]
        exp = [[(to8(s[2], depth), to8(s[1], depth), to8(s[0], depth), to8(s[3], depth)) for s in line]
               for line in samples]
        write_png("rgba%d" % depth, 6, depth, samples)
        write_expected("rgba%d" % depth, exp)
    for depth in (1, 2, 4, 8):
        for with_trns in (False, True):
            colours = 1 << depth
            palette = [((i * 71) % 256, (i * 29 + 5) % 256, (i * 113 + 9) % 256) for i in range(colours)]
            # tRNS shorter than the palette: the entries past it stay opaque.
            alphas = [(i * 97) % 256 for i in range(max(1, colours - 1))]
            samples = [[(value(x, y, 0, depth),) for x in range(W)] for y in range(H)]
            exp = []
            for line in samples:
                row = []
                for (i,) in line:
                    r, g, b = palette[i]
                    a = alphas[i] if with_trns and i < len(alphas) else 255
                    row.append((b, g, r, a))
                exp.append(row)
            name = "palette%d%s" % (depth, "_trns" if with_trns else "")
            write_png(name, 3, depth, samples, palette=palette, trns=bytes(alphas) if with_trns else None)
            write_expected(name, exp)


def write_bmp(name, bits, width, height, pixel, palette=None):
    """pixel(x, y) gives the stored value for the row counted from the top."""
    stride = {8: (width + 3) & ~3, 16: (2 * width + 3) & ~3, 24: (3 * width + 3) & ~3, 32: 4 * width}[bits]
    pal = b"".join(struct.pack("<I", c) for c in palette) if palette else b""
    offset = 54 + len(pal)
    rows = b""
    for y in range(height - 1, -1, -1):  # stored bottom-up
        row = b""
        for x in range(width):
            v = pixel(x, y)
            row += struct.pack("<I", v)[:bits // 8]
        rows += row + b"\0" * (stride - len(row))
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 2835, 2835,
                       len(palette) if palette else 0, 0)
    with open(os.path.join(OUT, name + ".bmp"), "wb") as f:
        f.write(header + info + pal + rows)


def from5(c):
    return 0 if c == 0 else (c << 3) + 7


def bmps():
    for width in (5, 7):
        height = 3
        palette = [((i * 0x1F3A5B) ^ (i << 24)) & 0xFFFFFFFF for i in range(256)]
        idx = lambda x, y: (x * 31 + y * 17) % 256
        write_bmp("bmp8_w%d" % width, 8, width, height, idx, palette)
        write_expected("bmp8_w%d" % width,
                       [[tuple(struct.pack("<I", palette[idx(x, y)])) for x in range(width)] for y in range(height)],
                       width, height)
        v16 = lambda x, y: (x * 1234 + y * 4321) & 0x7FFF
        write_bmp("bmp16_w%d" % width, 16, width, height, v16)
        write_expected("bmp16_w%d" % width,
                       [[(from5(v16(x, y) & 31), from5((v16(x, y) >> 5) & 31), from5((v16(x, y) >> 10) & 31), 0)
                         for x in range(width)] for y in range(height)], width, height)
        v24 = lambda x, y: (x * 0x10305 + y * 0x70B03 + 0x123456) & 0xFFFFFF
        write_bmp("bmp24_w%d" % width, 24, width, height, v24)
        write_expected("bmp24_w%d" % width,
                       [[tuple(struct.pack("<I", v24(x, y))[:3]) + (0,) for x in range(width)] for y in range(height)],
                       width, height)
        v32 = lambda x, y: (x * 0x1030507 + y * 0x70B0D11 + 0x89ABCDEF) & 0xFFFFFFFF
        write_bmp("bmp32_w%d" % width, 32, width, height, v32)
        write_expected("bmp32_w%d" % width,
                       [[tuple(struct.pack("<I", v32(x, y))) for x in range(width)] for y in range(height)],
                       width, height)


def imagemagick_bmps():
    """BMPs written by ImageMagick from rgb8.png: 24-bit and 8-bit with a palette, odd width.

    Both carry no alpha, which the decoder leaves 0 (the palette's reserved byte
    and the missing fourth byte of a 24-bit pixel)."""
    import shutil
    import subprocess
    if not shutil.which("convert"):
        return
    src = os.path.join(OUT, "rgb8.png")
    for name, args in (("im_bmp24_w7", ["-type", "TrueColor", "-compress", "None"]),
                       ("im_bmp8_w7", ["-type", "Palette", "-compress", "None"])):
        out = os.path.join(OUT, name + ".bmp")
        subprocess.run(["convert", src] + args + ["BMP3:" + out], check=True)
        # The palette may round colours: the expected pixels are ImageMagick's own reading of its file.
        rgb = subprocess.run(["convert", out, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
        with open(os.path.join(OUT, name + ".bgra"), "wb") as f:
            f.write(struct.pack("<II", W, H))
            for i in range(0, len(rgb), 3):
                f.write(bytes([rgb[i + 2], rgb[i + 1], rgb[i], 0]))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    pngs()
    bmps()
    imagemagick_bmps()
