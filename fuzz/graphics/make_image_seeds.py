#!/usr/bin/env python3
"""Writes the seed files of the image_png and image_tga fuzz targets (run from anywhere;
the files go to corpus/ beside this script). Each PNG seed is one colour type, depth or
layout the reader must take or refuse; each TGA seed one header the reader accepts or
refuses. The output is fixed: running it again rewrites the same bytes."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def bits_per_pixel(color_type, depth):
    return {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type] * depth


def sample_row(width, bpp, y):
    nbytes = (width * bpp + 7) // 8
    return bytes((x * 37 + y * 101 + 13) & 0xFF for x in range(nbytes))


def filtered(rows, bpp_bytes, filters):
    out = b""
    prior = bytes(len(rows[0])) if rows else b""
    for y, row in enumerate(rows):
        f = filters[y % len(filters)]
        line = bytearray()
        for i, b in enumerate(row):
            a = row[i - bpp_bytes] if i >= bpp_bytes else 0
            up = prior[i]
            c = prior[i - bpp_bytes] if i >= bpp_bytes else 0
            if f == 0:
                p = 0
            elif f == 1:
                p = a
            elif f == 2:
                p = up
            elif f == 3:
                p = (a + up) // 2
            else:
                pa, pb, pc = abs(up - c), abs(a - c), abs(a + up - 2 * c)
                p = a if pa <= pb and pa <= pc else (up if pb <= pc else c)
            line.append((b - p) & 0xFF)
        out += bytes([f]) + bytes(line)
        prior = row
    return out


def adam7_passes(width, height):
    starts = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    for x0, y0, dx, dy in starts:
        w = (width - x0 + dx - 1) // dx if width > x0 else 0
        h = (height - y0 + dy - 1) // dy if height > y0 else 0
        yield w, h


def png(width, height, color_type, depth, interlace=0, extra=(), filters=(0,), split_idat=1,
        palette_size=0, corrupt_crc=False, truncate=0):
    bpp = bits_per_pixel(color_type, depth)
    bpp_bytes = max(1, bpp // 8)
    raw = b""
    passes = adam7_passes(width, height) if interlace else [(width, height)]
    for w, h in passes:
        if w == 0 or h == 0:
            continue
        rows = [sample_row(w, bpp, y) for y in range(h)]
        if color_type == 3:
            limit = max(1, palette_size)
            rows = [bytes(b % limit if depth == 8 else b for b in r) for r in rows]
        raw += filtered(rows, bpp_bytes, filters)
    data = zlib.compress(raw, 9)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace))
    if color_type == 3:
        out += chunk(b"PLTE", bytes((i * 40) & 0xFF for i in range(3 * palette_size)))
    for kind, body in extra:
        out += chunk(kind, body)
    step = (len(data) + split_idat - 1) // split_idat
    for i in range(0, len(data), step):
        piece = chunk(b"IDAT", data[i:i + step])
        if corrupt_crc and i == 0:
            piece = piece[:-1] + bytes([piece[-1] ^ 0xFF])
        out += piece
    out += chunk(b"IEND", b"")
    return out[:len(out) - truncate] if truncate else out


PNG_SEEDS = {
    "grey_alpha.png": png(5, 3, 4, 8),
    "grey_alpha16.png": png(4, 4, 4, 16, filters=(1, 2)),
    "grey1.png": png(9, 2, 0, 1),
    "grey16_trns.png": png(3, 3, 0, 16, extra=[(b"tRNS", b"\x00\x25")]),
    "grey8_trns.png": png(4, 2, 0, 8, extra=[(b"tRNS", b"\x00\x0d")]),
    "rgb8_trns.png": png(3, 2, 2, 8, extra=[(b"tRNS", b"\x00\x0d\x00\x32\x00\x57")]),
    "rgba16.png": png(3, 3, 6, 16, filters=(3, 4)),
    "rgba_interlaced.png": png(11, 9, 6, 8, interlace=1, filters=(0, 1, 2, 3, 4)),
    "grey_alpha_interlaced.png": png(10, 10, 4, 8, interlace=1, filters=(4,)),
    "palette4_interlaced.png": png(9, 7, 3, 4, interlace=1, palette_size=16),
    "palette2_trns.png": png(6, 2, 3, 2, palette_size=4, extra=[(b"tRNS", b"\x00\x80")]),
    "palette1.png": png(17, 1, 3, 1, palette_size=2),
    "palette8_trns.png": png(4, 4, 3, 8, palette_size=7, extra=[(b"tRNS", bytes([0, 64, 128, 255]))]),
    "split_idat.png": png(6, 6, 2, 8, split_idat=4, filters=(2, 4)),
    "gamma_text.png": png(2, 2, 2, 8, extra=[(b"gAMA", struct.pack(">I", 45455)), (b"tEXt", b"Comment\x00seed"),
                                            (b"sBIT", b"\x05\x06\x05")]),
    "bad_crc.png": png(3, 3, 6, 8, corrupt_crc=True),
    "truncated.png": png(8, 8, 2, 8, truncate=20),
    "bad_depth.png": png(2, 2, 2, 4),
    "zero_width.png": png(0, 4, 6, 8),
    "palette_missing.png": png(2, 2, 3, 8, palette_size=0),
}


def tga(image_type=2, cmap_type=0, cmap_length=0, cmap_bits=0, width=2, height=2, bpp=32,
        descriptor=0x28, id_bytes=b"", pixels=None, cut=0):
    header = struct.pack("<BBBHHBHHHHBB", len(id_bytes), cmap_type, image_type, 0, cmap_length, cmap_bits, 0, 0,
                         width, height, bpp, descriptor)
    cmap = bytes((i * 11) & 0xFF for i in range(cmap_length * ((cmap_bits + 7) // 8))) if cmap_type == 1 else b""
    if pixels is None:
        pixels = bytes((i * 29 + 7) & 0xFF for i in range(width * height * max(1, bpp // 8)))
    out = header + id_bytes + cmap + pixels
    return out[:len(out) - cut] if cut else out


TGA_SEEDS = {
    "colormap_skipped.tga": tga(cmap_type=1, cmap_length=3, cmap_bits=24, id_bytes=b"seed"),
    "colormap_15bit.tga": tga(cmap_type=1, cmap_length=5, cmap_bits=15),
    "wide_row.tga": tga(width=7, height=1),
    "tall.tga": tga(width=1, height=9),
    "bottom_left.tga": tga(descriptor=0x08),
    "no_alpha_bits.tga": tga(descriptor=0x20),
    "bits24.tga": tga(bpp=24, descriptor=0x20),
    "bits16.tga": tga(bpp=16, descriptor=0x21),
    "mapped.tga": tga(image_type=1, cmap_type=1, cmap_length=4, cmap_bits=32, bpp=8),
    "grey.tga": tga(image_type=3, bpp=8, descriptor=0x20),
    "rle.tga": tga(image_type=10, pixels=b"\x81\x10\x20\x30\xff\x00\x01\x02\x03\xff\x04\x05\x06\xff"),
    "no_image.tga": tga(image_type=0),
    "colormap_type2.tga": tga(cmap_type=2),
    "zero_size.tga": tga(width=0, height=0, pixels=b""),
    "too_large.tga": tga(width=65535, height=65535, pixels=b"\x00" * 64),
    "short_pixels.tga": tga(width=3, height=3, cut=5),
    "short_colormap.tga": tga(cmap_type=1, cmap_length=200, cmap_bits=32, pixels=b"", cut=700),
    "short_id.tga": tga(id_bytes=b"x" * 40, pixels=b"", cut=30),
    "header_only.tga": tga(pixels=b"")[:18],
    "short_header.tga": tga()[:11],
}


def write(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write(os.path.join(HERE, "corpus", "image_png"), PNG_SEEDS)
    write(os.path.join(HERE, "corpus", "image_tga"), TGA_SEEDS)
