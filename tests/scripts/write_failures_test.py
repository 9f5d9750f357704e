#!/usr/bin/env python3
"""Every program that is asked to write a file and cannot (a full disk, a
folder that is not there, a device in the file's place) exits non-zero and
says which file; a program folder that is not there is not made.

Usage: write_failures_test.py SIM SOLVE DESKTOP|- SOURCE_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

sim, solve, desktop, source = sys.argv[1:5]
failures = []


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def run(args, cwd=None):
    env = dict(os.environ, LANGUAGE="en", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    try:
        p = subprocess.run(args, capture_output=True, text=True, env=env, timeout=120, cwd=cwd)
    except subprocess.TimeoutExpired:
        return None, ""
    return p.returncode, p.stderr


with tempfile.TemporaryDirectory() as tmp:
    prog = os.path.join(tmp, "prog")
    os.makedirs(os.path.join(prog, "system"))
    game_dir = os.path.join(tmp, "game")
    os.makedirs(os.path.join(game_dir, "art"))
    shutil.copy(os.path.join(source, "tests/fixtures/games/art/sheet.png"),
                os.path.join(game_dir, "art", "sheet.png"))
    rows = ["02" * 16] + ["02" + "00" * 14 + "02"] * 5 + \
        ["02" + "00" * 3 + "01" + "06" + "00" * 9 + "02"] + ["02" * 16] * 5
    game = os.path.join(game_dir, "goal.agm")
    with open(game, "w", newline="") as f:
        f.write('"Goal","","art\\sheet.png"\n400,6,%d,16\n"","","","",""\n' % len(rows))
        f.write("".join(r + "\n" for r in rows))
    missing = os.path.join(tmp, "no-such-folder")
    runner = [sim, "--program-dir", prog, "--command-line", game, "--frames", "5"]
    cases = [
        ("sim --trace /dev/full", runner + ["--trace", "/dev/full"], 2, "cannot write the trace"),
        ("sim --trace in a missing folder", runner + ["--trace", missing + "/t.jsonl"], 2,
         "cannot write the trace"),
        ("sim --screenshot /dev/full", runner + ["--screenshot", "2=/dev/full"], 2,
         "cannot write the screenshot"),
        ("sim --screenshot in a missing folder", runner + ["--screenshot", "2=" + missing + "/s.png"],
         2, "cannot write the screenshot"),
        ("sim --media-log /dev/full", runner + ["--media-log", "/dev/full"], 2,
         "cannot write the media log"),
        ("sim --messages in a missing folder", runner + ["--messages", missing + "/m.txt"], 2,
         "cannot write the messages"),
        ("sim --notices in a missing folder", runner + ["--notices", missing + "/n.txt"], 2,
         "cannot write the notices"),
        ("sim --program-dir that is not there",
         [sim, "--program-dir", missing + "/x", "--frames", "2"], 2, "no such folder"),
        ("solve --map /dev/full", [solve, "--map", "/dev/full", game], 2, "map: cannot write"),
        ("solve --map in a missing folder", [solve, "--map", missing + "/m.png", game], 2,
         "map: cannot write"),
        ("solve --out /dev/full", [solve, "--out", "/dev/full", game], 2, "cannot write"),
        ("solve --out in a missing folder", [solve, "--out", missing + "/r.replay", game], 2,
         "cannot write"),
    ]
    if desktop != "-":
        cases += [
            ("hopscape --record /dev/full", [desktop, "--record", "/dev/full", game], 1,
             "cannot write"),
            ("hopscape --record in a missing folder",
             [desktop, "--record", missing + "/r.replay", game], 1, "cannot write"),
        ]
    for case, args, status, said in cases:
        rc, err = run(args)
        check(rc == status, "%s: exit status %s (expected %d)" % (case, rc, status))
        check(said in err, "%s: says so: %r" % (case, err.strip()[-200:]))
    check(not os.path.exists(missing), "no missing folder was made")
    check(os.path.exists("/dev/full") and not os.path.isfile("/dev/full"),
          "/dev/full is still the device")

print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
