#!/usr/bin/env python3
"""Writes the seed corpus of the PNG loader's fuzz target: small valid PNG files of
every colour type and depth the loader converts, every row filter, an interlaced
picture, ancillary and split chunks, and two datastreams back to back.

Run from this folder: python3 make_png_corpus.py (writes png_corpus/)."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "png_corpus")
SIGNATURE = bytes([137, 80, 78, 71, 13, 10, 26, 10])
# Adam7 passes: x0, y0, dx, dy.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filter_row(kind, row, prev, bpp):
    out = bytearray([kind])
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i] if prev else 0
        c = prev[i - bpp] if prev and i >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((x - pred) & 0xFF)
    return out


def pack_row(samples, depth):
    """Packs one row of samples (ints) at the given bit depth."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    per = 8 // depth
    out = bytearray()
    for i in range(0, len(samples), per):
        byte = 0
        for j, s in enumerate(samples[i:i + per]):
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def image_data(width, height, depth, color, sample, interlaced):
    """Filtered scanlines; each row cycles through the five filters."""
    ch = CHANNELS[color]
    bpp = max(1, ch * depth // 8)
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    raw = bytearray()
    n = 0
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, width, dx))
        prev = None
        if not xs:
            continue
        for y in range(y0, height, dy):
            samples = [v for x in xs for v in sample(x, y)]
            row = pack_row(samples, depth)
            raw += filter_row(n % 5, row, prev, bpp)
            prev = row
            n += 1
    return bytes(raw)


def png(width, height, depth, color, sample, interlaced=False, before=(), split=1, after=()):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, color, 0, 0, 1 if interlaced else 0)
    z = zlib.compress(image_data(width, height, depth, color, sample, interlaced), 9)
    out = SIGNATURE + chunk(b"IHDR", ihdr)
    for kind, data in before:
        out += chunk(kind, data)
    step = (len(z) + split - 1) // split
    for i in range(0, len(z), step):
        out += chunk(b"IDAT", z[i:i + step])
    for kind, data in after:
        out += chunk(kind, data)
    return out + chunk(b"IEND", b"")


def main():
    os.makedirs(OUT, exist_ok=True)
    mx = lambda m: (lambda x, y: [(x * 7 + y * 3) % m])
    seeds = {
        "gray1.png": png(9, 3, 1, 0, mx(2)),
        "gray2.png": png(5, 4, 2, 0, mx(4)),
        "gray4_trns.png": png(6, 3, 4, 0, mx(16), before=[(b"tRNS", b"\x00\x05")]),
        "gray16.png": png(3, 3, 16, 0, lambda x, y: [x * 20000 + y * 77]),
        "grayalpha8.png": png(4, 2, 8, 4, lambda x, y: [x * 40, 255 - y * 90]),
        "grayalpha16.png": png(3, 2, 16, 4, lambda x, y: [x * 9000, y * 30000]),
        "rgb8_trns.png": png(4, 4, 8, 2, lambda x, y: [x * 60, y * 60, (x ^ y) * 30],
                             before=[(b"tRNS", b"\x00\x00\x00\x3c\x00\x1e")]),
        "rgb16.png": png(3, 2, 16, 2, lambda x, y: [x * 1000, y * 2000, 65535 - x]),
        "palette1.png": png(10, 2, 1, 3, mx(2), before=[(b"PLTE", bytes([0, 0, 0, 255, 9, 9]))]),
        "palette4_trns.png": png(5, 3, 4, 3, mx(5),
                                 before=[(b"PLTE", bytes(range(15))), (b"tRNS", bytes([0, 128, 255]))]),
        "palette8.png": png(4, 3, 8, 3, mx(3), before=[(b"PLTE", bytes(range(9)))]),
        "rgba8_interlaced.png": png(9, 9, 8, 6, lambda x, y: [x * 28, y * 28, x * y, 200],
                                    interlaced=True),
        "gray1_interlaced.png": png(11, 5, 1, 0, mx(2), interlaced=True),
        "rgba16_chunks.png": png(3, 3, 16, 6, lambda x, y: [x * 300, y * 500, 7, 65535 - y],
                                 before=[(b"gAMA", struct.pack(">I", 45455)),
                                         (b"tEXt", b"Title\x00seed"),
                                         (b"zTXt", b"Note\x00\x00" + zlib.compress(b"a note"))],
                                 split=3, after=[(b"tIME", bytes([7, 234, 12, 16, 12, 0, 0]))]),
    }
    rgba = png(3, 2, 8, 6, lambda x, y: [x * 80, y * 120, 9, 255 - x])
    # A datastream followed by another one and then by bytes that are no PNG, as in
    # a file that holds several pictures.
    seeds["two_then_more.bin"] = rgba + seeds["gray1.png"] + b"rest"
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
