#!/usr/bin/env python3
"""Every bound on what the programs read, at its edge: for each, the smallest
file that passes it is refused or clipped with its message, the program ends
by itself (a FIFO or a device is never waited on) and its peak resident size
stays within the stated memory. The peaks are measured as each program's
own (os.wait4), above the size the program has when it does nothing.

Usage: bounds_test.py SIM SOLVE SOURCE_DIR [--sanitized]"""
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sim, solve, source = sys.argv[1], sys.argv[2], sys.argv[3]
sanitized = "--sanitized" in sys.argv[4:]
failures = []
MB = 1 << 20
# The bounds the programs state (src/core/limits.h).
MAX_LEVEL_CELLS = 4 << 20
MAX_GAME_FILE = 64 << 20
MAX_REPLAY_FILE = 16 << 20
MAX_CAPTION_CHARS = 200
MAX_MESSAGE_LINE_CHARS = 240
MAX_LIBRARY_TITLE_BYTES = 1024
# A refusal makes nothing of the refused file's size.
REFUSED_MB = 32
# A load stays under this with the largest level and game file.
LOAD_MB = 256
# Programs under the sanitizers take several times the memory and time.
SLACK = 4 if sanitized else 1
HANG = 60 if sanitized else 20


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


# Each program is started by a small runner process of its own: a process
# inherits its parent's peak resident size through fork and exec, and this
# script's own grows with the files it writes.
RUNNER = r"""
import os, signal, sys
out, timeout, args = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
pid = os.fork()
if pid == 0:
    os.execv(args[0], args)
def stop(*_):
    os.kill(pid, signal.SIGKILL)
signal.signal(signal.SIGALRM, stop)
signal.alarm(timeout)
_, status, usage = os.wait4(pid, 0)
signal.alarm(0)
with open(out, "w") as f:
    f.write("%d %d" % (status, usage.ru_maxrss))
"""


def run(args, env=None, timeout=HANG):
    """Runs a program: its exit status (None when it had to be killed), output,
    error output, peak resident size in MB and seconds."""
    e = dict(os.environ, LANGUAGE="en", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    e.update(env or {})
    with tempfile.NamedTemporaryFile("r") as result:
        started = time.monotonic()
        p = subprocess.run([sys.executable, "-c", RUNNER, result.name, str(timeout), *args],
                           capture_output=True, stdin=subprocess.DEVNULL, env=e)
        seconds = time.monotonic() - started
        words = result.read().split()
    status, peak = int(words[0]), int(words[1]) / 1024.0
    rc = os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else None
    return rc, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace"), peak, \
        seconds


def game_text(title, rows, cols, map_lines, sheet="art\\sheet.png", extra=""):
    text = '"%s","","%s"\n2000,6,%d,%d\n"","","","",""\n' % (title, sheet, rows, cols)
    return text + map_lines + extra


def write(path, data, mode="w"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode + ("b" if isinstance(data, bytes) else ""), **(
            {} if isinstance(data, bytes) else {"encoding": "utf-8", "newline": ""})) as f:
        f.write(data)
    return path


def sparse(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.truncate(size)
    return path


def fifo(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.lexists(path):
        os.remove(path)
    os.mkfifo(path)
    return path


def program_folder(root):
    d = os.path.join(root, "prog")
    os.makedirs(os.path.join(d, "system"), exist_ok=True)
    for f in ("select.wav", "ok.wav"):
        shutil.copy(os.path.join(source, "assets/system", f), os.path.join(d, "system", f))
    return d


def sample_level(folder, title="Bounds"):
    """A playable level with the test tile sheet beside it."""
    art = os.path.join(folder, "art")
    os.makedirs(art, exist_ok=True)
    shutil.copy(os.path.join(source, "tests/fixtures/games/art/sheet.png"),
                os.path.join(art, "sheet.png"))
    rows = ["02" * 16] + ["02" + "00" * 14 + "02"] * 5 + ["02" + "00" * 3 + "01" + "00" * 10 + "02"]
    rows += ["02" * 16] * 5
    return write(os.path.join(folder, "level.agm"),
                 game_text(title, len(rows), 16, "".join(r + "\n" for r in rows)))


def empty_lines_game(folder, name, size):
    """A game of about `size` bytes: a header naming 1023 columns and as
    many rows as there are empty lines after it."""
    head = game_text("Empty lines", 0, 1023, "")
    rows = size - len(head) - 2
    text = game_text("Empty lines", rows, 1023, "\n" * rows)
    return write(os.path.join(folder, name), text)


def png_of_size(path, w, h):
    """A real PNG of w x h black pixels, compressed row by row."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    z = zlib.compressobj(9)
    row = b"\0" * (1 + 3 * w)
    data = b"".join(z.compress(row) for _ in range(h)) + z.flush()
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", data) + chunk(b"IEND", b"")
    return write(path, png)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24]) if len(head) == 24 else (0, 0)


def messages(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f]


def sim_args(prog, *more):
    return [sim, "--program-dir", prog, *more]


base_sim = run([sim, "--version"])[3]
base_solve = run([solve, "--version"])[3]
print("the programs' own size: hopscape-sim %.0f MB, hopscape-solve %.0f MB" % (base_sim, base_solve))


def within(case, rc, peak, seconds, bound_mb, status=0, base=None, margin=0.0):
    """The program ended by itself, with `status`, within `bound_mb` (and
    the `margin` its count is allowed) of its own size."""
    base = base_sim if base is None else base
    check(rc is not None, "%s: ends by itself (%.1f s)" % (case, seconds))
    check(rc == status, "%s: exit status %s (expected %s)" % (case, rc, status))
    check(peak <= base + bound_mb * (1 + margin) * SLACK,
          "%s: peak %.0f MB within %d MB (+%d%%) of the program's own %.0f MB"
          % (case, peak, bound_mb, margin * 100, base))


with tempfile.TemporaryDirectory() as tmp:
    # ---- The level's cells, and the game file's size --------------------------------
    games = os.path.join(tmp, "games")
    os.makedirs(games)
    shutil.copytree(os.path.join(source, "tests/fixtures/games/art"), os.path.join(games, "art"))
    at_bound = write(os.path.join(games, "at_bound.agm"),
                     game_text("At the bound", MAX_LEVEL_CELLS // 1023, 1023,
                               "\n" * (MAX_LEVEL_CELLS // 1023)))
    past_bound = write(os.path.join(games, "past_bound.agm"),
                       game_text("Past the bound", MAX_LEVEL_CELLS // 1023 + 1, 1023,
                                 "\n" * (MAX_LEVEL_CELLS // 1023 + 1)))
    twenty_kb = empty_lines_game(games, "empty_20kb.agm", 20 << 10)
    huge_file = sparse(os.path.join(games, "huge.agm"), MAX_GAME_FILE + 1)
    for case, game, refused, bound in [
            ("a 20 KB game of empty lines", twenty_kb, True, REFUSED_MB),
            ("the smallest level past the cell bound", past_bound, True, REFUSED_MB),
            ("the largest level within the cell bound", at_bound, False, LOAD_MB),
            ("a game file one byte past 64 MiB", huge_file, True, REFUSED_MB)]:
        prog = program_folder(os.path.join(tmp, "level-" + os.path.basename(game)))
        log = os.path.join(prog, "messages.txt")
        rc, out, err, peak, seconds = run(sim_args(prog, "--command-line", game, "--frames", "5",
                                                   "--messages", log))
        within(case, rc, peak, seconds, bound)
        texts = [m[3] for m in messages(log)]
        if refused:
            check(len(texts) == 1 and texts[0].startswith("7 ： Out of memory: ") and
                  ("a level may have at most %d cells" % MAX_LEVEL_CELLS in texts[0] or
                   "a game file may have at most 64 MiB" in texts[0]),
                  "%s: refused with the loader's message naming the size: %r" %
                  (case, texts[0][:160] if texts else None))
        else:
            check(texts == [], "%s: loads: %r" % (case, texts[:1]))

    # ---- Replays, input scripts: regular files within their limit only ----------------
    prog = program_folder(os.path.join(tmp, "replays"))
    zero_game = write(os.path.join(tmp, "replays", "zero.replay"),
                      "hopscape-replay 1\ngame /dev/zero\ngame-sha256 none\nseed 1\nsettings none\n")
    big_replay = sparse(os.path.join(tmp, "replays", "big.replay"), MAX_REPLAY_FILE + 1)
    big_script = sparse(os.path.join(tmp, "replays", "big.txt"), MAX_REPLAY_FILE + 1)
    replay_fifo = fifo(os.path.join(tmp, "replays", "fifo.replay"))
    for case, args, said in [
            ("a replay naming game /dev/zero", ["--replay", zero_game],
             "the game file /dev/zero is not a regular file"),
            ("--replay /dev/zero", ["--replay", "/dev/zero"], "is not a regular file"),
            ("--input /dev/zero", ["--input", "/dev/zero"], "is not a regular file"),
            ("--replay of a folder", ["--replay", prog], "is not a regular file"),
            ("--replay of a FIFO", ["--replay", replay_fifo], "is not a regular file"),
            ("a replay one byte past 16 MiB", ["--replay", big_replay],
             "is %d bytes, more than the %d" % (MAX_REPLAY_FILE + 1, MAX_REPLAY_FILE)),
            ("an input script one byte past 16 MiB", ["--input", big_script],
             "is %d bytes, more than the %d" % (MAX_REPLAY_FILE + 1, MAX_REPLAY_FILE))]:
        rc, out, err, peak, seconds = run(sim_args(prog, *args))
        within(case, rc, peak, seconds, REFUSED_MB, status=2)
        check(said in err, "%s: says so: %r" % (case, err.strip()[:200]))

    # ---- A FIFO in place of each file the program reads --------------------------------
    level_dir = os.path.join(tmp, "fifo-level")
    level = sample_level(level_dir)
    with open(level, "rb") as f:
        import hashlib
        sha = hashlib.sha256(f.read()).hexdigest()
    script = os.path.join(tmp, "fifo-script.txt")
    # The title menu's "Load" (a save is listed), then the library screen.
    write(script, "3 tap DOWN\n5 tap SPACE\n20 tap F2\n30 tap F2\n")
    for name, rel in [("config.dat", "system/config.dat"), ("comfort.ini", "system/comfort.ini"),
                      ("library.txt", "system/library/library.txt"),
                      ("a thumbnail", "system/library/%s.png" % sha),
                      ("the save file", "system/Bounds.sav"),
                      ("the catalogue", "locale/en/LC_MESSAGES/hopscape.mo")]:
        prog = program_folder(os.path.join(tmp, "fifo-" + name.replace(" ", "-")))
        fifo(os.path.join(prog, rel))
        rc, out, err, peak, seconds = run(sim_args(prog, "--library", "--command-line", level,
                                                   "--input", script, "--frames", "40"))
        within("a FIFO as " + name, rc, peak, seconds, REFUSED_MB)
    for name, rel in [("the game file", "level.agm"), ("the tile sheet", "art/sheet.png"),
                      ("a sound", "jump.wav")]:
        d = os.path.join(tmp, "fifo-game-" + name.replace(" ", "-"))
        game = sample_level(d)
        text = open(game, encoding="utf-8").read().replace('"","","","",""',
                                                           '"jump.wav","","","",""')
        write(game, text)
        target = os.path.join(d, rel)
        prog = program_folder(d)
        log = os.path.join(prog, "messages.txt")
        fifo(target)
        rc, out, err, peak, seconds = run(sim_args(prog, "--command-line", game, "--frames", "10",
                                                   "--messages", log))
        within("a FIFO as " + name, rc, peak, seconds, REFUSED_MB)
        if name != "a sound":
            texts = [m[3] for m in messages(log)]
            check(len(texts) == 1, "a FIFO as %s: the loader says so: %r" % (name, texts))

    # ---- A title of 17 MB: clipped where it is shown and kept -----------------------------
    d = os.path.join(tmp, "title")
    game = sample_level(d, title="TITLE")
    with open(game, encoding="utf-8") as f:
        rest = f.read().split("TITLE", 1)[1]
    with open(game, "w", encoding="utf-8", newline="") as f:
        f.write('"')
        for _ in range(17):
            f.write("T" * (1 << 20))
        f.write(rest)
    prog = program_folder(d)
    notices = os.path.join(prog, "notices.txt")
    rc, out, err, peak, seconds = run(sim_args(prog, "--library", "--command-line", game,
                                               "--input", write(os.path.join(d, "k.txt"),
                                                                "5 tap F2\n15 tap F2\n"),
                                               "--frames", "30"))
    within("a 17 MB title", rc, peak, seconds, LOAD_MB)
    lib = os.path.join(prog, "system/library/library.txt")
    text = open(lib, encoding="utf-8").read() if os.path.exists(lib) else ""
    titles = [l[len("title="):] for l in text.splitlines() if l.startswith("title=")]
    check(len(titles) == 1 and len(titles[0].encode()) == MAX_LIBRARY_TITLE_BYTES,
          "a 17 MB title: the library keeps %d bytes of it (%s)" %
          (MAX_LIBRARY_TITLE_BYTES, [len(t) for t in titles]))

    # ---- A thumbnail that says it is 16384 x 3906 ------------------------------------------
    d = os.path.join(tmp, "thumbnail")
    game = sample_level(d)
    prog = program_folder(d)
    with open(game, "rb") as f:
        import hashlib
        sha = hashlib.sha256(f.read()).hexdigest()
    thumb = png_of_size(os.path.join(prog, "system/library/%s.png" % sha), 16384, 3906)
    check(os.path.getsize(thumb) < 400 << 10, "the thumbnail file is small (%d bytes)" %
          os.path.getsize(thumb))
    rc, out, err, peak, seconds = run(sim_args(prog, "--library", "--command-line", game,
                                               "--input", write(os.path.join(d, "k.txt"),
                                                                "5 tap F2\n15 tap F2\n"),
                                               "--frames", "30"))
    within("a 16384 x 3906 thumbnail", rc, peak, seconds, REFUSED_MB)
    check(png_size(thumb) == (32, 32), "a thumbnail that is none is drawn again: %s" %
          (png_size(thumb),))

    # ---- comfort.ini of 1 GB, sparse ---------------------------------------------------------
    prog = program_folder(os.path.join(tmp, "comfort"))
    sparse(os.path.join(prog, "system/comfort.ini"), 1 << 30)
    rc, out, err, peak, seconds = run(sim_args(prog, "--frames", "5"))
    within("a 1 GB comfort.ini", rc, peak, seconds, REFUSED_MB)

    # ---- Message boxes: each line clipped ----------------------------------------------------
    d = os.path.join(tmp, "message")
    game = sample_level(d)
    text = open(game, encoding="utf-8").read().replace("2000,6,", "2000,%s," % ("7" * 6000), 1)
    write(game, text)
    prog = program_folder(d)
    log = os.path.join(prog, "messages.txt")
    long_path = os.path.join(d, "x" * 200, *(["y" * 200] * 19), "missing.agm")
    for case, line in [("a 6000-character value quoted from a game", game),
                       ("a path of %d bytes" % len(long_path), long_path)]:
        rc, out, err, peak, seconds = run(sim_args(prog, "--command-line", line, "--frames", "3",
                                                   "--messages", log))
        within(case, rc, peak, seconds, REFUSED_MB)
        texts = [m[3] for m in messages(log)]
        check(len(texts) == 1 and len(texts[0]) <= MAX_MESSAGE_LINE_CHARS and "\u2026" in texts[0],
              "%s: the message line is clipped to %d characters (%s)" %
              (case, MAX_MESSAGE_LINE_CHARS, [len(t) for t in texts]))

    # ---- The playtester's --max-memory counts the level ----------------------------------------
    temp = os.path.join(tmp, "solve-temp")
    os.makedirs(temp)
    solve_env = {"TMPDIR": temp}
    for kb in (20, 50, 100):
        game = empty_lines_game(games, "empty_%dkb.agm" % kb, kb << 10)
        rc, out, err, peak, seconds = run([solve, "--max-memory", "64", game], env=solve_env)
        within("solve --max-memory 64, %d KB of empty lines" % kb, rc, peak, seconds, 64,
               status=2, base=base_solve)
        check("a level may have at most %d cells" % MAX_LEVEL_CELLS in err,
              "%d KB: names the level's bound: %r" % (kb, err.strip()[:200]))
        check(os.listdir(temp) == [], "%d KB: no temporary file is left" % kb)
    rc, out, err, peak, seconds = run([solve, "--max-memory", "64", "--json", at_bound],
                                      env=solve_env)
    within("solve --max-memory 64, the largest level", rc, peak, seconds, 64, status=3,
           base=base_solve)
    j = json.loads(out) if out.strip() else {}
    check(j.get("limit") == "memory" and "the level alone needs" in j.get("message", ""),
          "the largest level: the memory limit is met by the level alone: %r" %
          {k: j.get(k) for k in ("limit", "message", "peak_memory_mb")})
    check(0 < j.get("peak_memory_mb", 0) <= 64 and abs(j.get("peak_memory_mb", 0) - peak +
                                                      base_solve) < 48 * SLACK,
          "the largest level: the JSON's peak (%s MB) is what was held (%.0f MB measured)" %
          (j.get("peak_memory_mb"), peak - base_solve))
    rc, out, err, peak, seconds = run([solve, "--max-memory", "64", at_bound], env=solve_env)
    check("limit met: the memory limit of 64 MB" in out, "the text says which limit: %r" % out)
    check(os.listdir(temp) == [], "the largest level: no temporary file is left")

    # ---- The largest tile sheet is counted before it is decoded ----------------------------
    d = os.path.join(tmp, "large_sheet")
    game = sample_level(d, "Large sheet")
    png_of_size(os.path.join(d, "art", "sheet.png"), 16384, 3906)
    rc, out, err, peak, seconds = run([solve, "--max-memory", "64", "--json", game],
                                      env=solve_env)
    within("solve --max-memory 64, a 16384 x 3906 tile sheet", rc, peak, seconds, 64, status=3,
           base=base_solve)
    j = json.loads(out) if out.strip() else {}
    check(j.get("limit") == "memory" and "the level alone needs" in j.get("message", ""),
          "a 16384 x 3906 tile sheet: the level alone meets the limit: %r" % out[:300])

    # ---- The count is what the searches hold: measured on a level with enemies -----------
    # Within this margin of the process's peak growth above its own size.
    COUNT_MARGIN = 0.25
    d = os.path.join(tmp, "enemies")
    subprocess.run([sys.executable, os.path.join(source, "tools", "make_enemy_levels.py"), d, "1",
                    "1"], check=True)
    for limit in (96, 192):
        rc, out, err, peak, seconds = run([solve, "--max-memory", str(limit), "--budget", "120",
                                           "--json", os.path.join(d, "enemies001.agm")],
                                          env=solve_env, timeout=240)
        case = "solve --max-memory %d, a level with enemies" % limit
        # The limit holds the count, which is within its margin of what the
        # process takes (the allocator's own pages among it).
        within(case, rc, peak, seconds, limit, status=3, base=base_solve, margin=COUNT_MARGIN)
        j = json.loads(out) if out.strip() else {}
        grown = peak - base_solve
        count = j.get("peak_memory_mb", 0)
        check(j.get("limit") == "memory", "%s: the memory limit is met: %r" % (case, out[:300]))
        if not sanitized:
            check(abs(count - grown) <= COUNT_MARGIN * grown,
                  "%s: the count at its peak (%s MB) is within %d%% of the measured growth "
                  "(%.0f MB)" % (case, count, COUNT_MARGIN * 100, grown))

    # ---- Interrupted: the temporary folders go with the solve ---------------------------------
    open_level = os.path.join(tmp, "open")
    os.makedirs(os.path.join(open_level, "art"))
    shutil.copy(os.path.join(source, "tests/fixtures/games/art/sheet.png"),
                os.path.join(open_level, "art", "sheet.png"))
    # An open room with no goal: far more states than a few seconds step.
    rows = ["02" * 1000] + ["02" + "00" * 998 + "02"] * 40 + \
        ["02" + "00" * 3 + "01" + "00" * 994 + "02"] + ["02" * 1000] * 4
    sealed = write(os.path.join(open_level, "sealed.agm"),
                   game_text("Sealed", len(rows), 1000, "".join(r + "\n" for r in rows)))
    e = dict(os.environ, TMPDIR=temp, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    p = subprocess.Popen([solve, "--budget", "120", "--max-memory", "256", sealed],
                         stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=e)
    time.sleep(2 * SLACK)
    had = os.listdir(temp)
    p.send_signal(signal.SIGINT)
    try:
        out, err = p.communicate(timeout=HANG)
        rc = p.returncode
    except subprocess.TimeoutExpired:
        p.kill()
        out, err = p.communicate()
        rc = None
    check(had != [], "a solve keeps its playback folder in TMPDIR while it runs (%s)" % had)
    check(rc == 128 + signal.SIGINT, "an interrupted solve ends with 130 (%s): %r" %
          (rc, err.decode()[-200:]))
    check(os.listdir(temp) == [], "an interrupted solve leaves no temporary file: %s" %
          os.listdir(temp))

print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
