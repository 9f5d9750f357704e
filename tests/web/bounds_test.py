#!/usr/bin/python3
"""Hostile files that stay small on disk, in the page: a FLAC sound of a
few kilobytes that decodes to hundreds of megabytes is refused before it is
decoded (the page's memory does not grow by it, the message names it, play
goes on), and a progressive JPEG tile sheet of 50 000 scans is refused
before the decoder runs, with the loader's message.

Usage: bounds_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR
Exits 77 (skipped) when chromium or python3-websocket is missing.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import (SEED, Failure, copy_game, fresh, open_until_message,  # noqa: E402
                          served_with_games, web_test_main)

# The page's heap holds the program, the font and the sample well under
# this; the bomb below decoded would take about 680 MB more.
HEAP_CEILING = 512 * 1024 * 1024


class Bits:
    """Bits, first bit first, as FLAC writes them."""

    def __init__(self):
        self.bytes = bytearray()
        self.used = 0

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            if self.used == 0:
                self.bytes.append(0)
            if value >> i & 1:
                self.bytes[-1] |= 0x80 >> self.used
            self.used = (self.used + 1) % 8


def crc(data, width, poly):
    top, mask, c = 1 << (width - 1), (1 << width) - 1, 0
    for x in data:
        c ^= x << (width - 8)
        for _ in range(8):
            c = ((c << 1) ^ poly) & mask if c & top else (c << 1) & mask
    return c


def constant_flac(frames, block, claimed_samples):
    """A mono 16-bit FLAC stream at 44.1 kHz: `frames` frames of `block`
    samples, each one constant subframe (15 bytes whatever its length); the
    stream info claims `claimed_samples`."""
    info = Bits()
    for value, count in ((block, 16), (block, 16), (0, 24), (0, 24), (44100, 20), (0, 3), (15, 5),
                         (claimed_samples, 36)):
        info.put(value, count)
    out = bytearray(b"fLaC\x80\x00\x00\x22") + info.bytes + bytes(16)
    for n in range(frames):
        head = Bits()
        for value, count in ((0x3FFE, 14), (0, 2), (7, 4), (0, 4), (0, 4), (0, 3), (0, 1)):
            head.put(value, count)
        if n < 0x80:
            head.put(n, 8)
        else:  # the frame number, UTF-8 style
            for value, count in ((6, 3), (n >> 6, 5), (2, 2), (n & 0x3F, 6)):
                head.put(value, count)
        head.put(block - 1, 16)
        frame = bytearray(head.bytes)
        frame.append(crc(frame, 8, 0x07))
        frame += b"\x00\x10\x00"  # constant subframe: 0x1000
        frame += struct.pack(">H", crc(frame, 16, 0x8005))
        out += frame
    return bytes(out)


def progressive_jpeg(ac_scans):
    """An 8 x 8 grey progressive JPEG: its tables, a DC scan, then `ac_scans`
    identical AC scans, each a band ended at once."""
    one_code = b"\x01" + bytes(15) + b"\x00"
    j = b"\xFF\xD8"
    j += b"\xFF\xDB" + struct.pack(">H", 67) + b"\x00" + b"\x01" * 64
    j += b"\xFF\xC2" + struct.pack(">HBHH", 11, 8, 8, 8) + b"\x01\x01\x11\x00"
    j += b"\xFF\xC4" + struct.pack(">H", 20) + b"\x00" + one_code
    j += b"\xFF\xC4" + struct.pack(">H", 20) + b"\x10" + one_code
    j += b"\xFF\xDA" + struct.pack(">H", 8) + b"\x01\x01\x00\x00\x00\x00" + b"\x7F"
    ac = b"\xFF\xDA" + struct.pack(">H", 8) + b"\x01\x01\x00\x01\x3F\x00" + b"\x7F"
    return j + ac * ac_scans + b"\xFF\xD9"


def heap_bytes(page):
    return page.eval("hopscapeTest.module.HEAP8.length")


def check_flac_bomb(page, run, www, base):
    game = copy_game(run.source, www, "flacbomb")
    bomb = constant_flac(2600, 65535, 4410)  # 0.1 s claimed, 680 MB once mixed
    with open(os.path.join(os.path.dirname(game), "jump.wav"), "wb") as f:
        f.write(bomb)
    fresh(page, base)
    # The program's lines to stderr reach the console as warnings.
    page.call("Page.addScriptToEvaluateOnNewDocument", source="""
        window.hopscapeWarnings = [];
        const warn = console.warn.bind(console);
        console.warn = (...args) => { window.hopscapeWarnings.push(args.join(' ')); warn(...args); };""")
    page.open(f"{base}index.html?seed={SEED}&game=flacbomb/flacbomb.agm")
    # Space starts a round, whose jump sound is the bomb; then play goes on.
    start = page.eval("hopscapeTest.pass")
    page.eval(f"hopscapeTest.keyAt({start + 5}, 'SPACE', true); hopscapeTest.keyAt({start + 7}, 'SPACE', false)")
    page.eval(f"hopscapeTest.keyAt({start + 60}, 'SPACE', true); hopscapeTest.keyAt({start + 62}, 'SPACE', false)")
    page.wait_pass(start + 120)
    said = [w for w in page.eval("hopscapeWarnings") if "jump.wav" in w]
    if not said or "64 MiB" not in said[0]:
        raise Failure(f"no message names the refused sound and its bound: {page.eval('hopscapeWarnings')}")
    heap = heap_bytes(page)
    if heap > HEAP_CEILING:
        raise Failure(f"the page's heap grew to {heap >> 20} MB with a {len(bomb) >> 10} KB sound")
    print(f"ok: a {len(bomb) >> 10} KB FLAC bomb refused ({said[0]!r}), heap {heap >> 20} MB, play goes on")


def check_jpeg_scans(page, run, www, base):
    game = copy_game(run.source, www, "jpegscans", leave_out=("tiles.png",))
    with open(os.path.join(os.path.dirname(game), "tiles.png"), "wb") as f:
        f.write(progressive_jpeg(50000))
    fresh(page, base)
    open_until_message(page, f"{base}index.html?seed={SEED}&game=jpegscans/jpegscans.agm")
    shown = page.eval("hopscapeTest.messages[0]")
    if "a JPEG of 50001 scans; at most 1000" not in shown["text"] or "tiles.png" not in shown["text"]:
        raise Failure(f"the tile sheet of 50 000 scans was not refused by the loader: {shown}")
    page.eval("document.getElementById('message-ok').click()")
    print(f"ok: a JPEG of 50 000 scans refused before decoding ({shown['text']!r})")


def checks(t):
    check_flac_bomb(t.page, t.run, t.root, t.base)
    check_jpeg_scans(t.page, t.run, t.root, t.base)


if __name__ == "__main__":
    sys.exit(web_test_main(__doc__, "hopscape-web-bounds-", checks, serve=served_with_games))
