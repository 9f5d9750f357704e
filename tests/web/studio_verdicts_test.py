#!/usr/bin/python3
"""The studio's verdicts say why, in headless Chromium: a goal walled off
(a small sealed room, and the sample with walls round its goal) or behind a
wall of hazards shows the playtester's "no goal cell can be reached" in the
panel, in English and Japanese, and outlines the goal cells on the map; a
negative time limit, or one too short for the walk, names itself as the
reason; a tile sheet that is not there draws each cell's code on a plain
cell (not black) and the panel names the file as the game does. Pictures of
a verdict with its reason at desktop and tablet size are written to the
work folder (docs/ keeps copies).

Usage: studio_verdicts_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR
Exits 77 (skipped) when chromium or python3-websocket is missing.
HOPSCAPE_WEB_KEEP=1 keeps the work folder after a passing run too.
"""
import base64
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import Failure, web_test_main  # noqa: E402

WHY = (255, 48, 48)  # the studio's outline of the cells a reason is about
SOUNDS = '"jump.wav","stomp.wav","clear.wav","over.wav","bgm.mid"'
CODES = {"#": "02", "P": "01", "G": "06", "W": "05", "B": "04", "H": "03", ".": "00"}


def small_game(rows, time=400, sheet="tiles.png"):
    text = f'"Verdict","","{sheet}"\r\n{time},6,{len(rows)},{len(rows[0])}\r\n{SOUNDS}\r\n'
    text += "".join("".join(CODES[c] for c in row) + "\r\n" for row in rows)
    return text.encode("ascii")


SEALED = ["################", "#..............#", "#.........####.#", "#...P..B..#.G#.#",
          "################", "################"]
HAZARDS = ["################", "#........H.....#", "#........H.....#", "#...P....H..G..#",
           "################", "################"]
OPEN = ["################", "#..............#", "#..............#", "#...P.......G..#",
        "################", "################"]


def walled_sample(source):
    """The sample with walls round its goal cells (col 55, rows 9-11)."""
    lines = open(os.path.join(source, "games/sample/sample.agm"), "rb").read().split(b"\r\n")
    cells = {(r, c): b"02" for r in range(8, 12) for c in (54, 56)}
    cells.update({(8, c): b"02" for c in (54, 55, 56)})
    for (r, c), code in cells.items():
        row = lines[3 + r]
        lines[3 + r] = row[:2 * c] + code + row[2 * c + 2:]
    return b"\r\n".join(lines)


def open_game(t, name, agm, sheet=True):
    """The game and the sample's files in a folder of the studio's own, opened."""
    page = t.page
    files = {f"{name}.agm": agm}
    sample = os.path.join(t.source, "games/sample")
    for f in ("tiles.png", "jump.wav", "stomp.wav", "clear.wav", "over.wav", "bgm.mid")[0 if sheet else 1:]:
        files[f] = open(os.path.join(sample, f), "rb").read()
    encoded = {k: base64.b64encode(v).decode("ascii") for k, v in files.items()}
    n = page.eval("studioTest.solves.length")
    page.eval(f"""(() => {{
        const FS = studioTest.module.FS, dir = studioTest.systemDir + '/studio/verdict-{name}';
        FS.mkdirTree(dir);
        for (const [f, b64] of Object.entries({json.dumps(encoded)})) {{
            FS.writeFile(dir + '/' + f, Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
        }}
        return studioTest.openPath(dir + '/{name}.agm');
    }})()""")
    return n


def verdict_of(t, n, what):
    page = t.page
    page.wait_for(f"studioTest.solves.length > {n} && studioTest.solves[studioTest.solves.length - 1].outcome",
                  f"the playtester's verdict on {what}")
    page.eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")
    return page.eval("""({
        outcome: studioTest.solved.outcome,
        verdict: document.getElementById('verdict').textContent,
        reasons: [...document.querySelectorAll('#verdict-reasons li')].map((li) => li.textContent),
        shown: !document.getElementById('verdict-reasons').hidden,
    })""")


def scroll_to(t, row, col):
    t.page.eval(f"""(() => {{ const s = document.getElementById('scroller');
        s.scrollLeft = Math.max(0, {col} * 32 - s.clientWidth / 2); s.scrollTop = Math.max(0, {row} * 32 - s.clientHeight / 2);
        return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); }})()""")


def pixels(t, rgb=None):
    """How many of the map canvas's pixels are `rgb`, or (with none) are not black."""
    test = (f"d[i] === {rgb[0]} && d[i + 1] === {rgb[1]} && d[i + 2] === {rgb[2]}" if rgb
            else "d[i] + d[i + 1] + d[i + 2] > 60")
    return t.page.eval(f"""(() => {{
        const c = document.getElementById('map'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if ({test}) n++;
        return [n, d.length / 4];
    }})()""")


def shot(t, name):
    png = base64.b64decode(t.page.call("Page.captureScreenshot", format="png")["data"])
    path = os.path.join(t.work, name)
    open(path, "wb").write(png)
    print(f"picture: {path}")


def size(t, width, height):
    t.page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                mobile=False)
    t.page.wait_for(f"innerWidth === {width} && innerHeight === {height}", f"the {width}x{height} page")


def check_walled_off(t):
    """Walls round the goal, hazards before it, the start in a wall: the reason
    in the panel, its cells outlined."""
    cases = [
        ("sealed", small_game(SEALED), (3, 12), "walls close the goal off", {"impossible"}),
        ("hazards", small_game(HAZARDS), (3, 13), "hazards stand between the start and the goal", {"impossible"}),
        # No start cell: the player starts at the top left, in the corner's
        # wall, and falls out of it (a clear, with the finding beside it).
        ("in a wall", small_game([r.replace("P", ".") for r in OPEN]), (0, 0), "starts inside a wall",
         {"clear", "impossible"}),
        # The sample's walkers might lift the player: the search runs out its
        # budget, and the verdict still says no goal can be reached.
        ("walled", walled_sample(t.source), (10, 55), "walls close the goal off", {"impossible", "budget"}),
    ]
    for name, agm, (row, col), words, outcomes in cases:
        n = open_game(t, name, agm)
        v = verdict_of(t, n, name)
        if not v["shown"] or not any(words in r for r in v["reasons"]):
            raise Failure(f"{name}: the panel does not say {words!r}: {v}")
        if v["outcome"] == "budget" and "reaches no goal cell" not in v["verdict"]:
            raise Failure(f"{name}: the undecided verdict hides the unreachable goal: {v['verdict']!r}")
        if v["outcome"] not in outcomes:
            raise Failure(f"{name}: {v['outcome']}, not one of {outcomes}: {v}")
        scroll_to(t, row, col)
        drawn, _ = pixels(t, WHY)
        if drawn < 50:
            raise Failure(f"{name}: the goal cells are not outlined on the map ({drawn} pixels)")
        t.page.eval("document.getElementById('show-findings').click()")
        t.page.eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")
        hidden, _ = pixels(t, WHY)
        t.page.eval("document.getElementById('show-findings').click()")
        if hidden:
            raise Failure(f"{name}: the outlines stay with the findings hidden ({hidden} pixels)")
        print(f"ok: {name}: {v['outcome']}: {v['verdict']!r}; {v['reasons']}; {drawn} pixels outlined")
        if name == "walled":
            scroll_to(t, row, col)
            size(t, 1280, 800)
            scroll_to(t, row, col)
            shot(t, "studio-verdict.png")
            size(t, 820, 1180)
            scroll_to(t, row, col)
            shot(t, "studio-verdict-tablet.png")
            size(t, 1280, 800)


def check_time_limit(t):
    """A time limit of -5, and one too short to walk to the goal: no clear, and
    the time limit named as the reason."""
    for time, words in ((-5, "time limit is -5 frames"), (5, "not within the time limit of 5 frames")):
        n = open_game(t, f"time{time}", small_game(OPEN, time=time))
        v = verdict_of(t, n, f"a time limit of {time}")
        if v["outcome"] != "impossible" or not any(words in r for r in v["reasons"]):
            raise Failure(f"a time limit of {time} does not say {words!r}: {v}")
        print(f"ok: a time limit of {time}: {v['verdict']!r}; {v['reasons']}")


def check_missing_sheet(t):
    """No tile sheet (the loader refuses the game, so no search): codes on plain
    cells, and the file named as the game names it."""
    open_game(t, "nosheet", small_game(OPEN, sheet="art\\gone.png"), sheet=False)
    t.page.wait_for("!document.getElementById('sheet-note').hidden", "the note of the missing sheet")
    note = t.page.eval("document.getElementById('sheet-note').textContent")
    if "art\\gone.png" not in note:
        raise Failure(f"the note does not name the sheet as the game does: {note!r}")
    scroll_to(t, 0, 0)
    lit, total = pixels(t)
    block, _ = pixels(t, (0x8a, 0x8f, 0x99))
    # The map's 16 x 6 cells fill part of the view; the rest is the view's
    # own dark ground.
    if lit < 16 * 6 * 32 * 32 // 2 or block < 30 * 32 * 20:
        raise Failure(f"the map without its sheet is dark: {lit} of {total} pixels lit, {block} block-grey")
    # The codes themselves: the digits' white on the empty cells' plain colour.
    digits, _ = pixels(t, (255, 255, 255))
    if digits < 16 * 6:
        raise Failure(f"no codes drawn on the cells ({digits} white pixels)")
    shot(t, "studio-no-sheet.png")
    print(f"ok: a missing sheet: {note!r}; {lit} of {total} pixels lit, {digits} of the codes' white")


def check_japanese(t):
    """The same reasons in Japanese."""
    page = t.page
    agent = page.eval("navigator.userAgent")
    page.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage="ja-JP,ja")
    try:
        page.call("Page.reload")
        page.wait_for("typeof studioTest === 'object' && studioTest.ready && studioTest.lang === 'ja'",
                      "the Japanese studio")
        n = open_game(t, "sealed-ja", small_game(SEALED))
        v = verdict_of(t, n, "the sealed room in Japanese")
        if not any("壁がスタートからゴールを閉ざしています" in r for r in v["reasons"]):
            raise Failure(f"the Japanese panel gives no reason: {v}")
        n = open_game(t, "negative-ja", small_game(OPEN, time=-5))
        v = verdict_of(t, n, "a time limit of -5 in Japanese")
        if not any("制限時間が -5 フレーム" in r for r in v["reasons"]):
            raise Failure(f"the Japanese panel gives no reason for the time limit: {v}")
        print(f"ok: Japanese: {v['verdict']!r}; {v['reasons']}")
    finally:
        page.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage="en-US")


def all_checks(t):
    size(t, 1280, 800)
    t.page.call("Page.navigate", url=f"{t.base}studio.html")
    t.page.wait_for("typeof studioTest === 'object' && studioTest.ready && studioTest.checks.length > 0",
                    "the studio with its game checked")
    # A short budget: the walled sample's search runs it out.
    t.page.eval("document.getElementById('budget-seconds').value = '8'")
    check_walled_off(t)
    check_time_limit(t)
    check_missing_sheet(t)
    check_japanese(t)


def main():
    return web_test_main(__doc__, "hopscape-web-studio-verdicts.", all_checks)


if __name__ == "__main__":
    sys.exit(main())
