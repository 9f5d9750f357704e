#!/usr/bin/env python3
"""hopscape-solve's JSON report against its text report, and several games
at once: one line each, the table, the files, the worst exit status."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

solve, source = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def level(folder, name, title, rows):
    os.makedirs(os.path.join(folder, "art"), exist_ok=True)
    shutil.copy(os.path.join(source, "tests/fixtures/games/art/sheet.png"),
                os.path.join(folder, "art", "sheet.png"))
    codes = {"#": "02", "P": "01", "G": "06", "W": "05", "B": "04", "9": "09"}
    text = '"%s","","art\\sheet.png"\r\n400,6,%d,%d\r\n' % (title, len(rows), len(rows[0]))
    text += '"jump.wav","stomp.wav","clear.wav","over.wav","song.mid"\r\n'
    for row in rows:
        text += "".join(codes.get(c, "00") for c in row) + "\r\n"
    path = os.path.join(folder, name + ".agm")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    return path


def run(*args):
    p = subprocess.run([solve, "--max-states", "200000", *args], capture_output=True,
                       text=True, encoding="utf-8")
    return p.returncode, p.stdout


BOXED = ["################", "#..............#", "#..............#", "#.........####.#",
         "#.........#BW#.#", "#...P9...G####.#"] + ["################"] * 4
SEALED = ["################", "#..............#", "#.........####.#",
          "#...P.....#.G#.#"] + ["################"] * 4

with tempfile.TemporaryDirectory() as tmp:
    # Quotes cannot stand in a title; a backslash and Japanese can.
    boxed = level(tmp, "boxed", "Box \\ ボックス", BOXED)

    # ---- One game: every JSON field says what the text says.
    rc_text, text = run("--report", boxed)
    rc_json, out = run("--report", "--json", boxed)
    check(rc_text == 0 and rc_json == 0, "a clear exits 0 (%d, %d)" % (rc_text, rc_json))
    lines = out.splitlines()
    check(len(lines) == 1, "one game is one JSON line")
    j = json.loads(lines[0])
    t = text.splitlines()
    check(j["title"] == "Box \\ ボックス", "the title survives escaping: %r" % j["title"])
    check(j["game"] == boxed and j["verdict"] == "clear" and j["exit_status"] == 0, "verdict")
    check("clear found: %d frames (%.2f s), time left at the goal %d of %d" %
          (j["frames"], j["clear_seconds"], j["time_left"], j["time_limit"]) in t,
          "frames, seconds and time left")
    check(j["clear_seconds"] == j["frames"] * 25 // 10 / 100 or
          abs(j["clear_seconds"] - j["frames"] * 0.025) <= 0.005, "clear_seconds: 25 ms a frame")
    check(t[0].startswith("states explored: %d in " % j["states"]), "states")
    check(j["findings"] == t[3:], "the findings are the text report's lines")
    check(["load warning: " + w for w in j["load_warnings"]] ==
          [x for x in t if x.startswith("load warning: ")], "load warnings")
    check(j["load_warnings"] and "sound jump.wav does not open" in j["load_warnings"],
          "missing sounds are warned about")
    check(["decoration: " + d for d in j["decorations"]] ==
          [x for x in t if x.startswith("decoration: ")] and len(j["decorations"]) == 1,
          "decorations")
    reach = j["reach"]
    check(not reach["cut_short"] and reach["reached_cells"] < reach["open_cells"], "reach")
    rows = {}
    for r in j["unreached"]:
        span = str(r["first_col"]) + ("-%d" % r["last_col"] if r["last_col"] > r["first_col"] else "")
        rows.setdefault(r["row"], []).append(span)
    check(["never reached by the player: row %d: cols %s" % (row, ", ".join(s))
           for row, s in sorted(rows.items())] ==
          [x for x in t if "reached by the player" in x], "unreached row ranges")
    check(sorted((e["kind"], e["index"], e["row"], e["col"]) for e in j["lone_enemies"]) ==
          [("bouncer", 0, 4, 11), ("walker", 0, 4, 12)], "lone enemies")
    check(j["replay"] is None and j["map"] is None, "no files asked, none named")

    # ---- A folder of three: clearable, sealed, unreadable.
    games = os.path.join(tmp, "games")
    os.makedirs(os.path.join(games, "sub"))
    level(games, "clear", "Clear", BOXED)
    level(os.path.join(games, "sub"), "sealed", "Sealed", SEALED)
    shutil.copy(os.path.join(source, "tests/fixtures/games/broken_sheet_missing.agm"),
                os.path.join(games, "broken.agm"))
    with open(os.path.join(games, "notes.txt"), "w") as f:
        f.write("not a game\n")
    outs, maps = os.path.join(tmp, "replays"), os.path.join(tmp, "maps")
    rc, out = run("--out", outs, "--map", maps, games)
    check(rc == 2, "an unreadable game makes the folder's status 2, got %d" % rc)
    t = out.splitlines()
    order = [os.path.join(games, n) for n in ("broken.agm", "clear.agm", "sub/sealed.agm")]
    check([x.split(": ")[0] for x in t[:3]] == order, "one line a game, sorted: %r" % t[:3])
    check(t[0].startswith(order[0] + ": unreadable: "), "the unreadable game says why")
    check(t[1].startswith(order[1] + ": clear in "), "the clearable game is cleared")
    check(t[2].startswith(order[2] + ": no clear"), "the sealed game has no clear")
    check(t[-1] == "3 games: 1 clear, 1 no clear, 0 out of budget, 1 unreadable; exit status 2",
          "the summary: %r" % t[-1])
    table = [x.split() for x in t[5:-1]]
    check([row[0] for row in table] == order, "the table lists the games in order")
    check(os.path.isfile(os.path.join(outs, "clear.hopscape-replay")) and
          not os.path.exists(os.path.join(outs, "sub")), "a replay for the clear only")
    check(os.path.isfile(os.path.join(maps, "clear.png")) and
          os.path.isfile(os.path.join(maps, "sub", "sealed.png")), "a map a readable game")

    rc, out = run("--json", games)
    objects = [json.loads(x) for x in out.splitlines()]
    check(len(objects) == 4, "a JSON line a game and a summary")
    check([o["verdict"] for o in objects[:3]] == ["unreadable", "clear", "no-clear"] and
          [o["exit_status"] for o in objects[:3]] == [2, 0, 1], "verdicts in JSON")
    check(objects[-1] == {"summary": {"games": 3, "clear": 1, "no-clear": 1, "budget-spent": 0,
                                      "unreadable": 1, "exit_status": 2}}, "the JSON summary")

    # ---- The worst status wins: 2 > 3 > 1 > 0.
    os.remove(os.path.join(games, "broken.agm"))
    rc, _ = run(games)
    check(rc == 1, "a game without a clear beside a clear exits 1, got %d" % rc)
    rc, _ = run("--max-states", "50", games, boxed)
    check(rc == 3, "out of budget beats no clear, got %d" % rc)
    rc, _ = run(games, os.path.join(tmp, "nosuch"))
    check(rc == 2, "a path that is not there counts as unreadable, got %d" % rc)

sys.exit(1 if failures else 0)
