#!/usr/bin/env python3
"""Writes the small test games under tests/fixtures/games/.

Run from the repository root:  python3 tools/make_game_fixtures.py
Every game names its tile sheet as "art\\sheet.png", a sub-folder written the
Windows way, which the loader reads as a folder separator.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_sample_game  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "games")

# 8 x 8: walls round a small room, the start, one of each enemy, a goal and decor.
MAP = [
    "0202020202020202",
    "0200000000000002",
    "0200000000000002",
    "0200000400010002",
    "0200000000000002",
    "0210000005000602",
    "0202020202020202",
    "0202020202020202",
]

PALETTE = ["10,20,30", "40,50,60", "70,80,90", "100,110,120", "130,140,150", "160,170,180", "190,200,210"]


def header(title='"Fixture"', sheet='"art\\sheet.png"', time="2000", walk="6", rows="8", cols="8"):
    return [
        ",".join([title, '""', sheet]),
        ",".join([time, walk, rows, cols]),
        '"jump.wav","stomp.wav","clear.wav","over.wav","song.mid"',
    ]


def skin():
    lines = ['"Skin"']
    for n in range(17):
        lines.append("%d,%d,%d,%d,%d,%d" % (n * 10, 64 + n, n, 2 * n, 20 + n, 30 + n))
    return lines


def write(name, lines, eol="\r\n", encoding="utf-8", final_eol=True):
    text = eol.join(lines) + (eol if final_eol else "")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(text.encode(encoding))


def write_large_sheet(path, w=16384, h=3906, colour=(90, 120, 200)):
    """The largest tile sheet a game may have (MaxPictureSide wide, just under
    MaxPicturePixels), in one colour: a one-bit palette PNG of a few KiB that
    decodes to 256 MB."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = (b"\0" + bytes((w + 7) // 8)) * h
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 1, 3, 0, 0, 0)))
        f.write(chunk(b"PLTE", bytes(colour)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    os.makedirs(os.path.join(OUT, "art"), exist_ok=True)
    make_sample_game.make_sheet().save(os.path.join(OUT, "art", "sheet.png"))
    write_large_sheet(os.path.join(OUT, "art", "large_sheet.png"))
    with open(os.path.join(OUT, "art", "notapicture.png"), "w") as f:
        f.write("this is text, not a picture\n")

    # Variants that load.
    write("menu0.agm", header() + MAP)
    write("menu1.agm", header() + MAP + ["16", "0,1"])
    write("menu2.agm", header() + MAP + ["16", "1,2"] + PALETTE + ["3,9,12,8", '"sel.wav","acc.wav"'] + skin())
    write("palette.agm", header() + MAP + ["16", "1,0"] + PALETTE + ["5,11,16,9", '"sel.wav","acc.wav"'])
    write("sjis_title.agm", header(title='"ソフト表示ゲーム"') + MAP, encoding="cp932")
    write("lf.agm", header() + MAP + ["16", "1,0"] + PALETTE + ["5,11,16,9", '"sel.wav","acc.wav"'], eol="\n")

    # Broken files, one for each failure of the reader.
    write("broken_header_ends.agm", header()[:2])
    write("broken_map_ends.agm", header() + MAP[:5])
    write("broken_extended_ends.agm", header() + MAP + ["16", "1,0", "10,20,30", "40,50"])
    write("broken_time_overflow.agm", header(time="40000") + MAP)
    write("broken_colour_range.agm", header() + MAP + ["16", "1,0", "10,20,256"] + PALETTE[1:] + ["4,10,15,10", '"a","b"'])
    write("broken_rows_zero.agm", header(rows="0") + MAP)
    write("broken_cols_zero.agm", header(cols="0") + MAP)
    write("broken_not_a_number.agm", header(walk="fast") + MAP)
    write("broken_sheet_missing.agm", header(sheet='"art\\nosuch.png"') + MAP)
    write("broken_sheet_not_picture.agm", header(sheet='"art\\notapicture.png"') + MAP)
    print("wrote", OUT)


if __name__ == "__main__":
    main()
