#!/usr/bin/env python3
"""Writes the desktop icons in the hicolor sizes from the window icon's pixel
art (as printed by icon_pixels), scaled by whole factors only so that no size
is blurred: 32 x 1, 2, 4, 8; 16 by taking each 2 x 2 block's commonest colour;
48 as that 16 x 3.

Usage: make_icons.py PIXELS.txt OUTDIR [ICO]   (writes OUTDIR/<N>x<N>/apps/NAME.png,
and with ICO the Windows icon file holding the same sizes)
       make_icons.py PIXELS.txt OUTDIR --web   (writes OUTDIR/icon-<N>.png for the web
page's manifest: 32, 192 and 512, whole factors of 32)
"""
import collections
import os
import struct
import sys
import zlib

NAME = "io.github.hopscape.Hopscape"


def read_art(path):
    with open(path) as f:
        w, h = map(int, f.readline().split())
        rows = [[int(v, 16) for v in f.readline().split()] for _ in range(h)]
    assert all(len(r) == w for r in rows)
    return rows


def scale_up(rows, k):
    return [[p for p in row for _ in range(k)] for row in rows for _ in range(k)]


def halve(rows):
    out = []
    for y in range(0, len(rows), 2):
        line = []
        for x in range(0, len(rows[0]), 2):
            block = [rows[y][x], rows[y][x + 1], rows[y + 1][x], rows[y + 1][x + 1]]
            counts = collections.Counter(block)
            # The commonest colour; among equals the opaque one, so thin
            # outlines survive the reduction.
            line.append(max(block, key=lambda p: (counts[p], p >> 24 != 0)))
        out.append(line)
    return out


def png_bytes(rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(
        b"\x00" + b"".join(struct.pack("BBBB", (p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24)
                           for p in row)
        for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_png(path, rows):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png_bytes(rows))


def write_ico(path, images):
    """An icon file of PNG-compressed images (Windows Vista and later), the
    smallest first; 256 is written as 0 in the directory."""
    pngs = [(n, png_bytes(rows)) for n, rows in sorted(images.items())]
    offset = 6 + 16 * len(pngs)
    head = struct.pack("<HHH", 0, 1, len(pngs))
    for n, data in pngs:
        head += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(head + b"".join(data for _, data in pngs))


def main():
    art = read_art(sys.argv[1])
    out = sys.argv[2]
    if sys.argv[3:] == ["--web"]:
        for n in (32, 192, 512):
            write_png(os.path.join(out, f"icon-{n}.png"), scale_up(art, n // 32))
        return
    small = halve(art)
    sizes = {16: small, 32: art, 48: scale_up(small, 3), 64: scale_up(art, 2),
             128: scale_up(art, 4), 256: scale_up(art, 8)}
    for n, rows in sizes.items():
        assert len(rows) == n and len(rows[0]) == n
        write_png(os.path.join(out, f"{n}x{n}", "apps", NAME + ".png"), rows)
    if len(sys.argv) > 3:
        write_ico(sys.argv[3], {n: sizes[n] for n in (16, 32, 48, 256)})


if __name__ == "__main__":
    main()
