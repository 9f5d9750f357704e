#!/usr/bin/env python3
"""The browser page's data: the packed files it writes into the program's
file system before the first picture (hopscape.data), and the font cut to the
characters that page must draw first.

Usage:
  web_data.py pack OUT.data SRC@DEST...
      packs each file SRC (a folder: every file under it but hidden ones) at DEST
  web_data.py font FULL.ttf OUT.ttf TEXT...
      writes FULL cut to ASCII, kana and every character of the TEXT files
      (UTF-8; a game file as the program reads it)
  web_data.py publish SITE.data OUT.data FULL.ttf GAME.agm
      SITE.data without the sample game, its font cut again to what it held
      and the game's own texts
  web_data.py split-wasm IN.js OUT.js OUT.wasm
      IN (an emscripten program with its WebAssembly inside, as base64) as a
      script without it and the WebAssembly beside it, which the page hands
      the script as Module.wasmBinary: a fifth less to download compressed
  web_data.py sf3 SF3CONVERT IN.sf2 OUT.sf3
      IN as SF3 (the same presets, the samples Ogg Vorbis), the same bytes
      at every build

The pack: a 4-byte little-endian length, that many bytes of JSON
([[path, size], ...]), then the files' bytes in that order. The page
(web/shared/loading.js) reads it.
"""
import base64
import io
import json
import os
import re
import struct
import subprocess
import sys

SampleFolder = "/hopscape/games/sample/"
FirstFont = "/hopscape/fonts/VL-PGothic-first.ttf"

# What any page may draw at once: ASCII, the Japanese punctuation, kana and
# full-width forms, and the replacement character that stands for bytes a
# text cannot decode.
Ranges = [(0x20, 0x7E), (0x3000, 0x30FF), (0xFF00, 0xFFEF), (0xFFFD, 0xFFFD)]


def read_pack(path):
    with open(path, "rb") as f:
        blob = f.read()
    (n,) = struct.unpack_from("<I", blob, 0)
    index = json.loads(blob[4:4 + n].decode("utf-8"))
    files, at = [], 4 + n
    for name, size in index:
        files.append((name, blob[at:at + size]))
        at += size
    if at != len(blob):
        raise SystemExit(f"web_data: {path} is not a whole pack")
    return files


def write_pack(path, files):
    index = json.dumps([[name, len(data)] for name, data in files], ensure_ascii=False,
                       separators=(",", ":")).encode("utf-8")
    with open(path, "wb") as f:
        f.write(struct.pack("<I", len(index)))
        f.write(index)
        for _, data in files:
            f.write(data)


def gather(pairs):
    files = []
    for pair in pairs:
        src, _, dest = pair.rpartition("@")
        if not src:
            raise SystemExit(f"web_data: {pair} is not SRC@DEST")
        if os.path.isdir(src):
            for root, dirs, names in os.walk(src):
                dirs[:] = sorted(d for d in dirs if not d.startswith("."))
                for name in sorted(n for n in names if not n.startswith(".")):  # .keep and the like
                    full = os.path.join(root, name)
                    rel = os.path.relpath(full, src).replace(os.sep, "/")
                    files.append((dest.rstrip("/") + "/" + rel, open(full, "rb").read()))
        else:
            files.append((dest, open(src, "rb").read()))
    return files


def text_of(raw):
    """A file's text as the program reads a game file: UTF-8 (without its
    byte-order mark) when it is, else code page 932."""
    try:
        return raw.decode("utf-8-sig")
    except UnicodeDecodeError:
        return raw.decode("cp932", errors="replace")


def font_tools():
    try:
        import fontTools.subset
        import fontTools.ttLib
    except ImportError:
        raise SystemExit("web_data: cutting the font needs fontTools (Debian's python3-fonttools)")
    return fontTools


def cut_font(full, unicodes):
    """FULL cut to `unicodes`: every kept glyph keeps its outline, hinting and
    layout rules, so it draws the same pixels as from the whole font."""
    subset = font_tools().subset

    options = subset.Options()
    options.layout_features = ["*"]
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.recalc_timestamp = False
    options.drop_tables += ["FFTM"]  # the font editor's own time stamps
    font = subset.load_font(full, options)
    font.recalcTimestamp = False
    cutter = subset.Subsetter(options)
    cutter.populate(unicodes=sorted(unicodes))
    cutter.subset(font)
    out = io.BytesIO()
    subset.save_font(font, out, options)
    return out.getvalue()


def font_chars(data):
    return set(font_tools().ttLib.TTFont(io.BytesIO(data)).getBestCmap())


def first_unicodes(texts):
    chars = set()
    for a, b in Ranges:
        chars.update(range(a, b + 1))
    for text in texts:
        chars.update(ord(c) for c in text)
    return chars


def main(argv):
    if len(argv) >= 3 and argv[0] == "pack":
        write_pack(argv[1], gather(argv[2:]))
    elif len(argv) >= 3 and argv[0] == "font":
        texts = [text_of(open(p, "rb").read()) for p in argv[3:]]
        data = cut_font(argv[1], first_unicodes(texts))
        with open(argv[2], "wb") as f:
            f.write(data)
    elif len(argv) == 5 and argv[0] == "publish":
        site_data, out, full, game = argv[1:]
        files = [(n, d) for n, d in read_pack(site_data) if not n.startswith(SampleFolder)]
        fonts = [d for n, d in files if n == FirstFont]
        if not fonts:
            raise SystemExit(f"web_data: {site_data} holds no {FirstFont}")
        chars = font_chars(fonts[0]) | first_unicodes([text_of(open(game, "rb").read())])
        font = cut_font(full, chars)
        write_pack(out, [(n, font if n == FirstFont else d) for n, d in files])
    elif len(argv) == 4 and argv[0] == "split-wasm":
        src, out_js, out_wasm = argv[1:]
        text = open(src, encoding="utf-8").read()
        found = re.findall(r'"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)"', text)
        if len(found) != 1:
            raise SystemExit(f"web_data: {src} does not hold one WebAssembly program as base64")
        wasm = base64.b64decode(found[0])
        if wasm[:4] != b"\0asm":
            raise SystemExit(f"web_data: what {src} holds as base64 is no WebAssembly")
        # The name only tells the script which program it was given.
        text = text.replace(f'"data:application/octet-stream;base64,{found[0]}"',
                            json.dumps(os.path.basename(out_wasm)), 1)
        with open(out_wasm, "wb") as f:
            f.write(wasm)
        with open(out_js, "w", encoding="utf-8") as f:
            f.write(text)
    elif len(argv) == 4 and argv[0] == "sf3":
        tool, src, out = argv[1:]
        # A fixed stream serial number: the converter draws one at random.
        run = subprocess.run([tool, "-z", "-S", "1", src, out + ".part"], capture_output=True, text=True)
        if run.returncode != 0 or not os.path.isfile(out + ".part"):
            sys.stderr.write(run.stdout + run.stderr)
            raise SystemExit(f"web_data: {tool} could not convert {src}")
        os.replace(out + ".part", out)
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
