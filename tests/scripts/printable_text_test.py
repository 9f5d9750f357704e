#!/usr/bin/env python3
"""Text from files and their names reaches the terminal escaped: a replay's
game line, a game's file names, the names in the playtester's text report.
No control character (ESC, BEL, C1 such as CSI) of it reaches stdout or
stderr; its escaped form does, so nothing is hidden either.

Usage: printable_text_test.py SIM SOLVE SOURCE_DIR"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sim, solve, source = sys.argv[1:4]
failures = []

# The title and colour of the terminal, a C1 CSI (U+009B) and a stray byte.
HOSTILE = "\x1b]0;PWNED\x07\x1b[31mred\u009b2Jx\udcff"
SHOWN = r"\x1b]0;PWNED\x07\x1b[31mred\u009b2Jx\xff"
# What a terminal obeys: C0 but line feed, DEL, C1, and bytes that are not
# UTF-8 (read here as lone surrogates).
COMMANDS = re.compile("[\x00-\x09\x0b-\x1f\x7f-\x9f\udc80-\udcff]")


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def run(args):
    env = dict(os.environ, LANGUAGE="en", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    p = subprocess.run(args, capture_output=True, env=env, timeout=120)
    return p.returncode, p.stdout + p.stderr


def name(text):
    """A file name as the file system holds it (the stray byte as itself)."""
    return os.fsencode(text)


def printable(what, args, shown=SHOWN):
    rc, out = run(args)
    text = out.decode("utf-8", "surrogateescape")
    check(COMMANDS.search(text) is None,
          f"{what}: nothing that commands a terminal (exit {rc}, {text[:300]!r})")
    check(shown in text, f"{what}: the hostile text shown escaped ({text[:300]!r})")


with tempfile.TemporaryDirectory() as tmp:
    prog = os.path.join(tmp, "prog")
    os.makedirs(os.path.join(prog, "system"))
    replay = os.path.join(tmp, "hostile.replay")
    with open(replay, "wb") as f:
        f.write(b"hopscape-replay 1\ngame " + name(HOSTILE) + b".agm\n"
                b"game-sha256 none\nseed 1\nsettings none\n")
    printable("sim --replay of a hostile game line",
              [sim, "--program-dir", prog, "--replay", replay])

    games = os.path.join(tmp, "games")
    os.makedirs(os.path.join(games, "art"))
    shutil.copy(os.path.join(source, "tests/fixtures/games/art/sheet.png"),
                os.path.join(games, "art", "sheet.png"))
    named = os.path.join(games, "named.agm")
    with open(named, "wb") as f:
        f.write(b'"Named","","art\\sheet.png"\n400,6,1,16\n"' + name(HOSTILE) +
                b'.wav","","","",""\n' + b"02" * 16 + b"\n")
    # The game's text is read as Shift_JIS: its C1 and stray bytes become other characters.
    printable("sim --named-files of a game naming a hostile file", [sim, "--named-files", named],
              SHOWN[:SHOWN.index("red") + 3])

    broken = os.path.join(games, os.fsdecode(name(HOSTILE)) + ".agm")
    shutil.copy(os.path.join(source, "tests/fixtures/games/broken_rows_zero.agm"), broken)
    printable("solve of a hostile game name", [solve, broken])
    printable("solve's text report of a folder", [solve, "--budget", "1", games])

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
