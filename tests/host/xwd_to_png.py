#!/usr/bin/env python3
"""Turns an X window dump (xwd, ZPixmap, 24 or 32 bits a pixel) into a PNG,
so a front-end test can keep what the window showed for a look by eye.

    xwd_to_png.py IN.xwd OUT.png"""
import struct
import sys
import zlib

data = open(sys.argv[1], "rb").read()
fields = struct.unpack(">25I", data[:100])
(header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit, _bit_order, _pad,
 bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_rgb, _entries, ncolors) = fields[:20]
if pixmap_format != 2 or bits_per_pixel not in (24, 32):
    sys.exit("xwd_to_png: only 24- and 32-bit ZPixmap dumps")
pixels = data[header_size + 12 * ncolors:]
step = bits_per_pixel // 8


def shift_of(mask):
    return (mask & -mask).bit_length() - 1


shifts = [shift_of(m) for m in (red_mask, green_mask, blue_mask)]
rows = bytearray()
for y in range(height):
    rows.append(0)
    line = pixels[y * bytes_per_line:(y * bytes_per_line) + width * step]
    for x in range(width):
        chunk = line[x * step:(x + 1) * step]
        value = int.from_bytes(chunk, "little" if byte_order == 0 else "big")
        rows += bytes((value >> s) & 0xFF for s in shifts)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
