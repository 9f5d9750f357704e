#!/usr/bin/env python3
"""A program asked to end by a signal ends promptly by its own way and
leaves none of its temporary folders: hopscape-sim --replay of a long run
and the window's hopscape --replay (under SDL's dummy drivers) on SIGTERM,
SIGHUP and SIGINT, and
hopscape-solve --watch on one SIGTERM, while it waits for a change and
during a search. Each program has a temporary folder of its own (TMPDIR),
so that what it leaves is exactly what is there after it.

Usage: stop_signals_test.py SIM SOLVE DESKTOP|- SOURCE_DIR"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sim, solve, desktop, source = sys.argv[1:5]
failures = []
# How long a program may take to end once asked; generous for a loaded machine.
PROMPT = 10


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def wait_for(test, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test():
            return True
        time.sleep(0.05)
    return False


def write_game(folder, rows):
    os.makedirs(os.path.join(folder, "art"), exist_ok=True)
    shutil.copy(os.path.join(source, "tests/fixtures/games/art/sheet.png"),
                os.path.join(folder, "art", "sheet.png"))
    game = os.path.join(folder, "goal.agm")
    with open(game, "w", newline="") as f:
        f.write('"Goal","","art\\sheet.png"\n400,6,%d,%d\n"","","","",""\n'
                % (len(rows), len(rows[0]) // 2))
        f.write("".join(r + "\n" for r in rows))
    return game


def walled_sample(folder):
    """The sample game with blocks round its goal (map rows 8-11, columns 55-57)."""
    shutil.copytree(os.path.join(source, "games/sample"), folder)
    game = os.path.join(folder, "sample.agm")
    lines = open(game, "rb").read().decode("ascii").split("\r\n")
    for r, c in [(r, 55) for r in range(8, 12)] + [(8, c) for c in range(56, 58)]:
        lines[3 + r] = lines[3 + r][:2 * c] + "02" + lines[3 + r][2 * c + 2:]
    open(game, "wb").write("\r\n".join(lines).encode("ascii"))
    return game


def started(args, tmp, name):
    """The program started with a TMPDIR and a home of its own; its output in files."""
    private = os.path.join(tmp, name + ".tmp")
    os.makedirs(private)
    home = os.path.join(tmp, name + ".home")
    os.makedirs(home)
    env = dict(os.environ, LANGUAGE="en", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               TMPDIR=private, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"))
    out = open(os.path.join(tmp, name + ".out"), "w+")
    err = open(os.path.join(tmp, name + ".err"), "w+")
    p = subprocess.Popen(args, stdout=out, stderr=err, stdin=subprocess.DEVNULL, env=env)
    return p, private, out, err


def ended(what, p, private, sig, err):
    """Sends `sig` and checks the prompt end and the empty TMPDIR."""
    p.send_signal(sig)
    asked = time.monotonic()
    try:
        rc = p.wait(timeout=PROMPT)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        rc = None
    seconds = time.monotonic() - asked
    check(rc == 128 + sig, f"{what}: ended by itself with {128 + sig} "
          f"(exit {rc} after {seconds:.1f} s)")
    left = os.listdir(private)
    check(not left, f"{what}: nothing left in its temporary folder ({left})")
    err.seek(0)
    check("interrupted" in err.read(), f"{what}: says it was interrupted")


with tempfile.TemporaryDirectory() as tmp:
    prog = os.path.join(tmp, "prog")
    os.makedirs(os.path.join(prog, "system"))
    # A short level whose goal is a few tiles to the right.
    rows = ["02" * 16] + ["02" + "00" * 14 + "02"] * 5 + \
        ["02" + "00" * 3 + "01" + "06" + "00" * 9 + "02"] + ["02" * 16] * 5
    game = write_game(os.path.join(tmp, "game"), rows)
    replay = os.path.join(tmp, "goal.replay")
    made = subprocess.run([solve, "--out", replay, game], capture_output=True, text=True,
                          env=dict(os.environ, LANGUAGE="en"), timeout=300)
    check(made.returncode == 0 and os.path.isfile(replay),
          f"the level's clear is written as a replay ({made.stderr.strip()})")
    # The same run, with its one check moved to the last pass a replay may
    # have: minutes of passes after the goal, a run that will not end by itself.
    with open(replay) as f:
        lines = [line for line in f.read().splitlines() if not line.startswith("end ")]
    last = max(i for i, line in enumerate(lines) if line.startswith("check "))
    lines[last] = "check 4000000 " + lines[last].split()[2]
    with open(replay, "w") as f:
        f.write("\n".join(lines) + "\nend 4000000\n")

    players = [("sim", [sim, "--program-dir", prog, "--replay", replay])]
    if desktop != "-":
        players.append(("hopscape", [desktop, "--replay", replay]))
    for player, args in players:
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            name = f"{player}-{sig.name}"
            p, private, out, err = started(args, tmp, name)
            playing = wait_for(
                lambda: any(n.startswith("hopscape-replay.") for n in os.listdir(private)))
            check(playing and p.poll() is None, f"{name}: the replay plays in its playback folder")
            ended(f"{player} --replay, {sig.name}", p, private, sig, err)

    # --watch: one SIGTERM while it waits for the game to change.
    p, private, out, err = started([solve, "--watch", game], tmp, "watch-waiting")
    waiting = wait_for(lambda: "watching" in open(out.name).read(), 120)
    check(waiting and p.poll() is None, "solve --watch solves, then watches")
    ended("solve --watch, waiting, SIGTERM", p, private, signal.SIGTERM, err)

    # And during a search: the sample with its goal walled in, which its
    # walkers keep from being ruled out at once, takes its whole budget.
    open_game = walled_sample(os.path.join(tmp, "open"))
    p, private, out, err = started([solve, "--watch", "--budget", "600", open_game], tmp,
                                   "watch-searching")
    time.sleep(2)
    check(p.poll() is None and "watching" not in open(out.name).read(),
          "solve --watch is still searching the open level")
    ended("solve --watch, searching, SIGTERM", p, private, signal.SIGTERM, err)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
