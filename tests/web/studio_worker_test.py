#!/usr/bin/python3
"""The studio's worker (web/studio-worker.js with hopscape-studio.js) in
headless Chromium, against the desktop tools on the same files: a solve's
verdict, states, memory, replay (the route) and map equal hopscape-solve's on
a clear, a sealed level and a level with enemies; a check gives the loader's
message (number and text, in English and Japanese) as the runner's message
box shows it, with the line, item, field, cell or file it names; a preview is
the runner's picture of the same pass; a job ended mid-search by ending the
worker leaves a new worker answering as before.

Usage: studio_worker_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR (hopscape-solve is
taken from beside HOPSCAPE_SIM)
Exits 77 (skipped) when chromium or python3-websocket is missing.
HOPSCAPE_WEB_KEEP=1 keeps the work folder after a passing run too.
"""
import base64
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import Failure, png_rgb, web_test_main  # noqa: E402

CODES = {"#": "02", "P": "01", "G": "06", "W": "05", "B": "04", "H": "03", "9": "09"}
BOXED = ["################", "#..............#", "#..............#", "#.........####.#",
         "#.........#BW#.#", "#...P9...G####.#"] + ["################"] * 4
SEALED = ["################", "#..............#", "#.........####.#",
          "#...P.....#.G#.#"] + ["################"] * 4
WALKERS = ["##########################", "#........................#",
           "#........................#", "#..........B.............#",
           "#........................#", "#........#.....#.........#",
           "#....B...................#", "#........................#",
           "#...P.....W.....W.....G..#"] + ["##########################"] * 3
# Walkers and a bouncer in the way: too many states to decide quickly.
CROWDED = ["################################"] + ["#" + "." * 30 + "#"] * 6 + [
    "#" + "." * 18 + "B" + "." * 11 + "#", "#...P....W.......W.......W...G.#"] + \
    ["################################"] * 3

# The page's side: a worker, and questions put to it; bytes travel as base64.
HELPERS = r"""
window.studio = {
  worker: null,
  start() { this.worker = new Worker('studio-worker.js'); },
  bytes(b64) { return Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)); },
  b64(bytes) { let s = ''; for (const b of bytes) s += String.fromCharCode(b); return btoa(s); },
  // Posts a job; resolves to its answers (progress first, the answer last).
  ask(job, files) {
    const w = this.worker;
    const m = { ...job, files: Object.fromEntries(Object.entries(files).map(([k, v]) => [k, this.bytes(v)])) };
    return new Promise((resolve) => {
      const got = [];
      const on = (e) => {
        if (e.data.id !== m.id) return;
        const a = { ...e.data };
        for (const k of ['map', 'png']) if (a[k]) a[k] = this.b64(a[k]);
        if (a.facts) a.facts = { ...a.facts, reached: Array.from(a.facts.reached) };
        got.push(a);
        if (a.type !== 'progress') { w.removeEventListener('message', on); resolve(got); }
      };
      w.addEventListener('message', on);
      w.postMessage(m);
    });
  },
};
"""


def level(folder, name, rows, time_limit=400):
    os.makedirs(os.path.join(folder, "art"), exist_ok=True)
    text = '"%s","","art\\sheet.png"\r\n%d,6,%d,%d\r\n' % (name, time_limit, len(rows), len(rows[0]))
    text += '"jump.wav","stomp.wav","clear.wav","over.wav","song.mid"\r\n'
    text += "".join("".join(CODES.get(c, "00") for c in row) + "\r\n" for row in rows)
    with open(os.path.join(folder, name + ".agm"), "w", encoding="utf-8", newline="") as f:
        f.write(text)
    return name + ".agm"


def files_of(folder):
    out = {}
    for here, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(here, n)
            rel = os.path.relpath(path, folder).replace(os.sep, "/")
            out[rel] = base64.b64encode(open(path, "rb").read()).decode()
    return out


class Studio:
    def __init__(self, page, base):
        self.page, self.next = page, 0
        page.call("Page.navigate", url=f"{base}studio-test.html")
        page.wait_for("location.pathname.endsWith('/studio-test.html') && "
                      "document.readyState === 'complete'", "the test page")
        page.eval(HELPERS + "; true")
        page.eval("studio.start()")

    def ask(self, job, folder):
        self.next += 1
        job = {**job, "id": self.next}
        answers = self.page.eval(f"studio.ask({json.dumps(job)}, {json.dumps(files_of(folder))})")
        last = answers[-1]
        if last["type"] == "error":
            raise Failure(f"{job['type']} {job.get('game')}: the worker says {last['message']}")
        return answers


def native_solve(solve, folder, game):
    """hopscape-solve --json --out --map, run in the game's folder as the worker runs it."""
    p = subprocess.run([solve, "--json", "--out", "native.replay", "--map", "native.png", game],
                       cwd=folder, capture_output=True, text=True, encoding="utf-8")
    j = json.loads(p.stdout.splitlines()[0])
    replay = open(os.path.join(folder, "native.replay"), encoding="utf-8").read() \
        if j["verdict"] == "clear" else ""
    rgb = png_rgb(os.path.join(folder, "native.png"))
    for f in ("native.replay", "native.png"):
        if os.path.exists(os.path.join(folder, f)):
            os.remove(os.path.join(folder, f))
    return j, replay, rgb


def test_solve(studio, t, solve):
    for name, rows, limit, verdict in (("Boxed", BOXED, 400, "clear"),
                                       ("Sealed", SEALED, 400, "no-clear"),
                                       ("Walkers", WALKERS, 3000, "clear")):
        folder = os.path.join(t.work, "solve", name)
        game = level(folder, name, rows, limit)
        shutil.copy(os.path.join(t.source, "tests/fixtures/games/art/sheet.png"),
                    os.path.join(folder, "art", "sheet.png"))
        j, replay, map_rgb = native_solve(solve, folder, game)
        answers = studio.ask({"type": "solve", "game": game, "lang": "en", "seconds": 120,
                              "memoryMB": 1024, "seed": 1}, folder)
        a = answers[-1]
        if a["type"] != "solved" or a["outcome"] != {"clear": "clear", "no-clear": "impossible"}[verdict]:
            raise Failure(f"{name}: the worker answered {a['type']} {a.get('outcome')}")
        if j["verdict"] != verdict:
            raise Failure(f"{name}: hopscape-solve says {j['verdict']}")
        same = {k: v for k, v in j.items() if k not in ("seconds", "replay", "map")}
        theirs = {k: v for k, v in a["json"].items() if k not in ("seconds", "replay", "map")}
        if same != theirs:
            diff = {k: (same[k], theirs.get(k)) for k in same if same[k] != theirs.get(k)}
            raise Failure(f"{name}: the worker's report differs from hopscape-solve's: {diff}")
        if a["replay"] != replay:
            raise Failure(f"{name}: the worker's replay differs from hopscape-solve --out's")
        map_path = os.path.join(t.work, f"map-{name}.png")
        open(map_path, "wb").write(base64.b64decode(a["map"]))
        if png_rgb(map_path) != map_rgb:
            raise Failure(f"{name}: the worker's map differs from hopscape-solve --map's ({map_path})")
        facts, route = a["facts"], a["route"]
        if len(facts["reached"]) != facts["cols"] * facts["rows"] or \
                [[u["row"], u["first"], u["last"]] for u in facts["unreached"]] != \
                [[u["row"], u["first_col"], u["last_col"]] for u in j["unreached"]]:
            raise Failure(f"{name}: the facts do not match the report")
        if (route is None) != (verdict != "clear") or \
                (route and (route["frames"] != j["frames"] or len(route["points"]) < j["frames"])):
            raise Failure(f"{name}: the route does not match the clear: {route and route['frames']}")
        if name == "Walkers" and not any(e["walker"] and e["points"] for e in facts["enemies"]):
            raise Failure("Walkers: no walker's track")
        print(f"ok: solve {name}: {verdict}, {j['states']} states, {j['peak_memory_mb']} MB, "
              f"the replay and the map as hopscape-solve's")


def native_message(t, folder, game, lang):
    """The message box the runner shows for the game, in `lang`."""
    d = t.run.sim_dir(f"check-{lang}-{os.path.basename(folder)}")
    out = os.path.join(d, "messages.txt")
    env = {**t.run.env, "LANGUAGE": lang}
    subprocess.run([t.run.sim, "--program-dir", d, "--command-line", os.path.join(folder, game),
                    "--frames", "2", "--messages", out], check=True, env=env)
    lines = open(out, encoding="utf-8").read().splitlines()
    return lines[0].split("\t", 3)[3] if lines else None


def test_check(studio, t):
    fixtures = os.path.join(t.source, "tests/fixtures/games")
    # (name, game file, lang, number, line, item, field, row, col, file)
    cases = [
        ("time limit", "broken_time_overflow.agm", "en", 6, 2, 4, "TimeLimit", -1, -1, ""),
        ("time limit", "broken_time_overflow.agm", "ja", 6, 2, 4, "TimeLimit", -1, -1, ""),
        ("not a number", "broken_not_a_number.agm", "en", 13, 2, 5, "WalkAnimPeriod", -1, -1, ""),
        ("a colour", "broken_colour_range.agm", "ja", 6, 14, 0, "PanelColour", -1, -1, ""),
        ("map ends", "broken_map_ends.agm", "en", 62, 9, 0, "", 5, -1, ""),
        ("no tile sheet", "broken_sheet_missing.agm", "en", 53, 0, 3, "TileSheetFile", -1, -1,
         "art/nosuch.png"),
        ("51 bouncers", None, "en", 9, 5, 0, "", 1, 50, ""),
    ]
    for name, fixture, lang, number, line, item, field, row, col, file in cases:
        folder = os.path.join(t.work, "check", name.replace(" ", "-"))
        os.makedirs(os.path.join(folder, "art"), exist_ok=True)
        shutil.copy(os.path.join(fixtures, "art/sheet.png"), os.path.join(folder, "art"))
        if fixture:
            game = fixture
            shutil.copy(os.path.join(fixtures, fixture), folder)
        else:
            game = level(folder, "bouncers", ["0" * 60, "B" * 51 + "." * 9], 400)
        a = studio.ask({"type": "check", "game": game, "lang": lang}, folder)[-1]
        f = a["failure"]
        if a["type"] != "checked" or a["ok"] or not f:
            raise Failure(f"check {name}: the worker answered {a}")
        # The game's files as the game names them, not where the worker puts them.
        want = native_message(t, folder, game, lang).replace(folder + "/", "")
        got = [f["number"], f["text"], f["line"], f["item"], f["field"], f["row"], f["col"], f["file"]]
        if got != [number, want, line, item, field, row, col, file]:
            raise Failure(f"check {name} ({lang}): {got}, not "
                          f"{[number, want, line, item, field, row, col, file]}")
        print(f"ok: check {name} ({lang}): {f['text']}")
    good = os.path.join(t.work, "solve", "Boxed")
    a = studio.ask({"type": "check", "game": "Boxed.agm", "lang": "en"}, good)[-1]
    if a != {"type": "checked", "id": a["id"], "ok": True, "failure": None}:
        raise Failure(f"check of a good game: {a}")
    print("ok: check of a good game")


def test_preview(studio, t):
    folder = os.path.join(t.source, "games/sample")
    a = studio.ask({"type": "preview", "game": "sample.agm", "lang": "en", "pass": 10}, folder)[-1]
    real = os.path.join(t.work, "preview-worker.png")
    open(real, "wb").write(base64.b64decode(a["png"]))
    d = t.run.sim_dir("preview")
    ref = os.path.join(d, "preview.png")
    subprocess.run([t.run.sim, "--program-dir", d, "--command-line", os.path.join(folder, "sample.agm"),
                    "--frames", "10", "--screenshot", f"10={ref}"], check=True, env=t.run.env)
    if png_rgb(real) != png_rgb(ref):
        raise Failure(f"the preview differs from the runner's picture of pass 10 ({real} vs {ref})")
    print("ok: the preview is the runner's picture of pass 10")


def test_cancel(studio, t, solve):
    """A long search ended by ending its worker; a new worker then answers."""
    folder = os.path.join(t.work, "solve", "Crowded")
    game = level(folder, "Crowded", CROWDED, 3000)
    shutil.copy(os.path.join(t.source, "tests/fixtures/games/art/sheet.png"),
                os.path.join(folder, "art", "sheet.png"))
    studio.next += 1
    job = {"type": "solve", "id": studio.next, "game": game, "lang": "en", "seconds": 120,
           "memoryMB": 256, "seed": 1}
    studio.page.eval(f"""(() => {{
        window.answersSeen = [];
        studio.worker.addEventListener('message', (e) => {{
          window.answersSeen.push(e.data.type === 'error' ? e.data.message : e.data.type);
          if (e.data.type === 'progress') studio.worker.terminate();
        }});
        studio.ask({json.dumps(job)}, {json.dumps(files_of(folder))});
    }})()""")
    try:
        studio.page.wait_for("window.answersSeen.length > 0", "the search's first progress")
    finally:
        seen = studio.page.eval("window.answersSeen")
    if seen != ["progress"]:
        raise Failure(f"the search of a crowded level answered {seen}, no progress first")
    studio.page.eval("studio.start()")
    test_solve_one_again(studio, t, solve)
    print("ok: a search ended with its worker; a new worker answers as before")


def test_solve_one_again(studio, t, solve):
    folder = os.path.join(t.work, "solve", "Boxed")
    j, replay, _ = native_solve(solve, folder, "Boxed.agm")
    a = studio.ask({"type": "solve", "game": "Boxed.agm", "lang": "en", "seconds": 120,
                    "memoryMB": 1024, "seed": 1}, folder)[-1]
    if a["json"]["states"] != j["states"] or a["replay"] != replay:
        raise Failure("after a cancel the worker's answer differs")


def checks(t):
    solve = os.path.join(os.path.dirname(t.sim), "hopscape-solve")
    studio = Studio(t.page, t.base)
    test_solve(studio, t, solve)
    test_check(studio, t)
    test_preview(studio, t)
    test_cancel(studio, t, solve)


def served(site, work):
    """The site with a blank page of its own origin to start the worker from."""
    www = os.path.join(work, "www")
    os.makedirs(www)
    for f in os.listdir(site):
        os.symlink(os.path.join(site, f), os.path.join(www, f))
    with open(os.path.join(www, "studio-test.html"), "w") as f:
        f.write("<!doctype html><meta charset=utf-8><link rel=icon href=icon-32.png>"
                "<title>studio test</title>\n")
    return www


def main():
    return web_test_main(__doc__, "hopscape-studio.", checks, serve=served)


if __name__ == "__main__":
    sys.exit(main())
