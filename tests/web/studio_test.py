#!/usr/bin/python3
"""The studio (studio.html) in headless Chromium, checked against the game
file's text and the headless runner: a table of edits gives the expected
game file, undone and redone byte for byte; the sample opened and downloaded
unchanged is the sample's bytes; a field the loader refuses shows the
loader's message (the runner's) at that field and blocks Publish; "Play from
here" plays the runner's picture of the level with its start moved; an edit
during a search stops it; a published zip served alone plays its game and its clear; a
game the studio wrote plays in the runner as in the page; a description with
commas survives a reload, a paint and a download; among several game files
picked the author chooses the one opened, or none; a draft duplicated,
renamed and deleted, in the browser's storage too.

Usage: studio_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR
Exits 77 (skipped) when chromium or python3-websocket is missing.
HOPSCAPE_WEB_KEEP=1 keeps the work folder after a passing run too.
"""
import base64
import io
import json
import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import SEED, Failure, png_rgb, set_files, web_test_main  # noqa: E402
from keep_test import stored  # noqa: E402

ROUND_KEYS = [(2, "SPACE", True), (4, "SPACE", False)]  # the studio's "Play" starts a round
SAVE = "/hopscape/system/Hopscape Sample.sav"  # the sample's save file in the system folder


def sample(source):
    return open(os.path.join(source, "games/sample/sample.agm"), "rb").read()


def lines_of(data):
    return data.decode("ascii").split("\r\n")


def joined(lines, encoding="ascii"):
    return "\r\n".join(lines).encode(encoding)


def set_cells(lines, cells):
    """lines with map cells (row, col) -> code changed (map row r is line 3 + r)."""
    out = list(lines)
    for (r, c), code in cells.items():
        row = out[3 + r]
        out[3 + r] = row[:2 * c] + f"{code:02d}" + row[2 * c + 2:]
    return out


def with_header2(lines, time="3600", rows=15, cols=60):
    out = list(lines)
    out[1] = f"{time},6,{rows},{cols}"
    return out


def edit_cases(src):
    """(name, JavaScript run on studioTest, expected file bytes)."""
    L = lines_of(src)
    rows = L[3:18]
    box = {(r, c): 10 for r in range(4, 7) for c in range(5, 9)}
    return [
        ("paint a hazard", "T.setCode(3); T.setTool('paint'); T.applyAt(10, 20)",
         joined(set_cells(L, {(10, 20): 3}))),
        ("fill a rectangle with decor 10", "T.setCode(10); T.setTool('fill'); T.fillRect(4, 5, 6, 8)",
         joined(set_cells(L, box))),
        ("erase a block", "T.setTool('erase'); T.applyAt(12, 13)", joined(set_cells(L, {(12, 13): 0}))),
        ("a row added below row 8", "T.select(8, 0); T.addRow()",
         joined(with_header2(L[:3], rows=16) + rows[:9] + [rows[8]] + rows[9:] + L[18:])),
        ("row 0 removed", "T.select(0, 0); T.removeRow()",
         joined(with_header2(L[:3], rows=14) + rows[1:] + L[18:])),
        ("a column added right of the last", "T.select(0, 59); T.addColumn()",
         joined(with_header2(L[:3], cols=61) + [r + r[-2:] for r in rows] + L[18:])),
        ("column 0 removed", "T.select(0, 0); T.removeColumn()",
         joined(with_header2(L[:3], cols=59) + [r[2:] for r in rows] + L[18:])),
        ("the time limit", "T.setField('TimeLimit', '1200')", joined(with_header2(L, time="1200"))),
        ("a Japanese title: Shift_JIS", "T.setField('GameTitle', 'ホップの丘')",
         joined(['"ホップの丘"' + L[0][len('"Hopscape Sample"'):]] + L[1:], "cp932")),
        ("a title beyond Shift_JIS: UTF-8", "T.setField('GameTitle', 'Hop 🐸')",
         joined(['"Hop 🐸"' + L[0][len('"Hopscape Sample"'):]] + L[1:], "utf-8")),
        ("no music", "T.setField('BgmFile', '')",
         joined(L[:2] + [L[2].replace('"bgm.mid"', '""')] + L[3:])),
        ("JumpSpeed", "T.setField('JumpSpeed', '17')",
         joined(L[:27] + ["4,10,17,10"] + L[28:])),
        ("the game's own look switched off", "T.setField('CustomLook', '0')",
         joined(L[:19] + ["0,1", ""])),
        ("text menus", "T.setField('MenuStyle', '0')", joined(L[:19] + ["1,0"] + L[20:])),
    ]


def page_bytes(page):
    b64 = page.eval("""(() => {
        const b = studioTest.bytes();
        let s = '';
        for (let i = 0; i < b.length; i++) s += String.fromCharCode(b[i]);
        return btoa(s);
    })()""")
    return base64.b64decode(b64)


def last_download(page):
    b64 = page.eval("""(async () => {
        const d = studioTest.downloads[studioTest.downloads.length - 1];
        const b = new Uint8Array(await d.blob.arrayBuffer());
        let s = '';
        for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
        return btoa(s);
    })()""")
    return zipfile.ZipFile(io.BytesIO(base64.b64decode(b64)))


def open_studio(t, query=""):
    page = t.page
    page.call("Page.navigate", url=f"{t.base}studio.html{query}")
    page.wait_for("typeof studioTest === 'object' && studioTest.ready && studioTest.checks.length > 0",
                  "the studio with its game checked")


def undo_all(page):
    page.eval("(() => { while (!document.getElementById('undo').disabled) studioTest.undo(); })()")


def check_edits(t, src):
    page = t.page
    for name, js, expected in edit_cases(src):
        page.eval(f"(() => {{ const T = studioTest; {js}; }})()")
        got = page_bytes(page)
        if got != expected:
            keep = os.path.join(t.work, name.replace(" ", "-"))
            open(keep + ".got.agm", "wb").write(got)
            open(keep + ".expected.agm", "wb").write(expected)
            raise Failure(f"{name}: the studio wrote another file ({keep}.got.agm, .expected.agm)")
        page.wait_for("studioTest.checks.length > 0 && studioTest.checks[studioTest.checks.length - 1].ok === true",
                      f"the loader's check of {name}")
        undo_all(page)
        if page_bytes(page) != src:
            raise Failure(f"{name}: undone, the file is not the sample's bytes")
        page.eval("(() => { while (!document.getElementById('redo').disabled) studioTest.redo(); })()")
        if page_bytes(page) != expected:
            raise Failure(f"{name}: redone, the file is not the edited one")
        undo_all(page)
        print(f"ok: {name}")
    # Many steps back and forth land on the same bytes.
    page.eval("""(() => { const T = studioTest; T.setTool('paint');
        for (let i = 0; i < 250; i++) { T.setCode(i % 7); T.applyAt(3 + (i % 9), 3 + (i % 50)); } })()""")
    many = page_bytes(page)
    undo_all(page)
    steps = page.eval("(() => { let n = 0; while (!document.getElementById('redo').disabled) { studioTest.redo(); n++; } return n; })()")
    if steps < 200 or page_bytes(page) != many:
        raise Failure(f"{steps} steps redone; the file is {'' if page_bytes(page) == many else 'not '}the same")
    undo_all(page)
    if page_bytes(page) != src:
        raise Failure("after 250 steps undone the file is not the sample's bytes")
    print(f"ok: {steps} steps undone and redone, byte for byte")


def check_drawn_in_parts(t):
    """The map drawn again where each edit changed it is the map drawn whole."""
    page = t.page
    # Each edit drawn in a frame of its own, then the whole map drawn again
    # (a resize draws everything): cells painted, a fill, undone and redone
    # steps, rows and columns added and removed in view, past it and at the
    # map's end.
    differ = page.eval("""(async () => { const T = studioTest, frame = () => new Promise((r) => requestAnimationFrame(r));
        const sum = () => { const c = document.getElementById('map'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          let h = 0;
          for (let i = 0; i < d.length; i++) h = (Math.imul(h, 31) + d[i]) | 0;
          return `${c.width}x${c.height}:${h}`; };
        document.getElementById('scroller').scrollTo(0, 0);
        T.setTool('paint');
        await frame();
        const differ = [];
        const edits = [() => { T.setCode(3); T.applyAt(9, 3); }, () => { T.setCode(11); T.fillRect(5, 2, 7, 9); },
          () => { T.setCode(10); T.applyAt(6, 5); }, () => T.undo(), () => T.undo(), () => T.redo(),
          () => { T.select(3, 0); T.addRow(); }, () => { T.select(9, 0); T.removeRow(); }, () => T.undo(),
          () => { T.select(0, 4); T.addColumn(); }, () => { T.select(0, 10); T.removeColumn(); }, () => T.undo(),
          () => { T.select(14, 50); T.removeColumn(); }, () => { T.select(15, 2); T.removeRow(); }, () => T.undo()];
        for (const [i, edit] of edits.entries()) {
          edit();
          await frame();
          const parts = sum();
          window.dispatchEvent(new Event('resize'));
          await frame();
          if (sum() !== parts) differ.push(i);
        }
        return differ;
    })()""")
    if differ:
        raise Failure(f"the map drawn again after edits {differ} (of a table) differs from the map drawn whole")
    undo_all(page)
    print("ok: the map drawn again only where edits changed it is the map drawn whole")


def check_cursor_after_undo(t, src):
    """A row or column undone under the cursor leaves it on the map, where
    the next row and column steps work."""
    page = t.page
    got = page.eval("""(() => { const T = studioTest, at = [];
        T.select(14, 59); T.addRow(); T.addColumn(); T.select(15, 60); T.undo(); T.undo();
        at.push([T.cursor.row, T.cursor.col]);
        T.addRow(); T.removeColumn(); T.undo(); T.undo();
        return at; })()""")
    if got != [[14, 59]] or page_bytes(page) != src:
        raise Failure(f"after undoing the row and column under it the cursor is at {got}"
                      f"{'' if page_bytes(page) == src else ', and the file is not the sample'}")
    undo_all(page)
    print("ok: a row and a column undone under the cursor leave it on the map")


def check_download_unchanged(t, src):
    page = t.page
    page.eval("studioTest.download()")
    z = last_download(page)
    names = sorted(z.namelist())
    named = subprocess.run([t.sim, "--named-files", os.path.join(t.source, "games/sample/sample.agm")],
                           check=True, capture_output=True, text=True).stdout.split()
    if names != sorted(["sample/sample.agm"] + [f"sample/{n}" for n in named]):
        raise Failure(f"the downloaded folder holds {names}")
    if z.read("sample/sample.agm") != src:
        raise Failure("the sample downloaded unchanged is not the sample's bytes")
    for n in named:
        if z.read(f"sample/{n}") != open(os.path.join(t.source, "games/sample", n), "rb").read():
            raise Failure(f"the downloaded {n} differs")
    print("ok: the sample opened and downloaded unchanged gives the same bytes, with its files")


def runner_message(t, folder_name, data):
    """The message box the runner shows loading `data` as sample.agm beside the sample's files."""
    d = os.path.join(t.work, folder_name)
    shutil.copytree(os.path.join(t.source, "games/sample"), d)
    open(os.path.join(d, "sample.agm"), "wb").write(data)
    out = t.run.reference(folder_name + "-run", [], [2], game=os.path.join(d, "sample.agm"))
    lines = open(os.path.join(out, "messages.txt"), encoding="utf-8").read().strip().split("\n")
    return lines[0].split("\t", 3)[3] if lines and lines[0] else ""


def check_refused_field(t, src):
    page = t.page
    page.eval("studioTest.setField('TimeLimit', '40000')")
    page.wait_for("studioTest.checks[studioTest.checks.length - 1].ok === false", "the loader's refusal")
    expected = runner_message(t, "refused", page_bytes(page))
    shown = page.eval("document.getElementById('note-TimeLimit').hidden ? null : document.getElementById('note-TimeLimit').textContent")
    failure = page.eval("studioTest.checked.failure")
    if not expected or shown != expected or failure["number"] != int(expected.split(" ")[0]):
        raise Failure(f"the time limit field shows {shown!r}; the runner says {expected!r}")
    if not page.eval("document.getElementById('publish').disabled"):
        raise Failure("Publish is offered for a game the loader refuses")
    undo_all(page)
    page.wait_for("studioTest.checks[studioTest.checks.length - 1].ok === true", "the loader taking it again")
    if page.eval("!document.getElementById('note-TimeLimit').hidden"):
        raise Failure("the message stays after the field is mended")
    print(f"ok: the loader's message at its field ({shown!r}), Publish blocked")


def check_search_cancelled(t):
    page = t.page
    page.eval("""(() => { const b = document.getElementById('budget-seconds'); b.value = '30';
        b.dispatchEvent(new Event('change')); })()""")
    page.wait_for("studioTest.searching", "a search under way")
    before = page.eval("({n: studioTest.solves.length, cancelled: studioTest.cancelled})")
    page.eval("studioTest.setCode(2); studioTest.setTool('paint'); studioTest.applyAt(5, 30)")
    page.wait_for(f"studioTest.cancelled > {before['cancelled']}", "the search stopped by the edit")
    page.wait_for(f"studioTest.solves.length > {before['n']}", "a new search after the pause")
    undo_all(page)
    page.eval("""(() => { const b = document.getElementById('budget-seconds'); b.value = '20';
        b.dispatchEvent(new Event('change')); })()""")
    print("ok: an edit during a search stops it; a new one follows the pause")


def frame_of_play(page, n):
    """The player's picture after pass n in the studio's play frame (RGB)."""
    try:
        page.wait_for(f"(() => {{ const w = document.getElementById('play-frame').contentWindow;"
                      f" return w && w.hopscapeTest && w.hopscapeTest.pass >= {n}; }})()", f"play pass {n}")
    except Failure as e:
        shown = page.eval("(() => { const d = document.getElementById('play-frame').contentDocument;"
                          " return d && d.body ? d.body.innerText.slice(0, 300) : ''; })()")
        raise Failure(f"{e}; the play frame shows {shown!r}")
    b64 = page.eval(f"""(() => {{
        const f = document.getElementById('play-frame').contentWindow.hopscapeTest.frames.get({n});
        if (!f) return null;
        let s = '';
        for (let i = 0; i < f.length; i += 4) s += String.fromCharCode(f[i], f[i+1], f[i+2]);
        return btoa(s);
    }})()""")
    if b64 is None:
        raise Failure(f"no picture of the play frame at pass {n}")
    return base64.b64decode(b64)


def start_play(page, button, capture, keys=()):
    page.eval(f"document.getElementById('{button}').click()")
    page.wait_for("(() => { const w = document.getElementById('play-frame').contentWindow;"
                  " return w && typeof w.hopscapeTest === 'object'; })()", "the player in its frame")
    page.eval(f"""(() => {{ const T = document.getElementById('play-frame').contentWindow.hopscapeTest;
        for (const p of {json.dumps(list(capture))}) T.capture(p);
        for (const [p, k, d] of {json.dumps([list(k) for k in keys])}) T.keyAt(p, k, d); }})()""")
    first = page.eval("document.getElementById('play-frame').contentWindow.hopscapeTest.pass")
    if first >= min([*capture, *[k[0] for k in keys]] or [99]):
        raise Failure(f"the play frame was at pass {first} before its plan was set")


def leave_play(page):
    page.call("Input.dispatchKeyEvent", type="keyDown", key="Escape", code="Escape",
              windowsVirtualKeyCode=27)
    page.call("Input.dispatchKeyEvent", type="keyUp", key="Escape", code="Escape", windowsVirtualKeyCode=27)
    page.wait_for("document.getElementById('play-overlay').hidden && studioTest.holding",
                  "the editor back, holding the folder")


def check_play_from_here(t, src):
    page = t.page
    row, col = 9, 20
    L = lines_of(src)
    if L[3 + row][2 * col:2 * col + 2] != "00":
        raise Failure("the cell chosen for the start is not open space in the sample")
    page.eval(f"studioTest.setTool('select'); studioTest.select({row}, {col})")
    # The player's own save of a game with this title, which a test round
    # saved with R must neither load nor write over.
    players = bytes(range(256)) * 4
    page.eval(f"""(async () => {{ studioTest.module.FS.writeFile('{SAVE}', new Uint8Array({list(players)}));
        await studioTest.saveNow(); }})()""")
    start_play(page, "play-here", [60], keys=[(70, "R", True), (72, "R", False)])
    pairs = lambda r: [r[i:i + 2] for i in range(0, len(r), 2)]
    moved = ["".join("00" if p == "01" else p for p in pairs(r)) if i < 15 else r
             for i, r in enumerate(L[3:])]
    moved[row] = moved[row][:2 * col] + "01" + moved[row][2 * col + 2:]
    d = os.path.join(t.work, "moved")
    shutil.copytree(os.path.join(t.source, "games/sample"), d)
    open(os.path.join(d, "sample.agm"), "wb").write(joined(L[:3] + moved))
    ref = t.run.reference("from-here", ROUND_KEYS, [60], game=os.path.join(d, "sample.agm"))
    t.run.same_picture("play from here starts at the cell", frame_of_play(page, 60), f"{ref}/60.png")
    page.wait_for("document.getElementById('play-frame').contentWindow.hopscapeTest.pass >= 100",
                  "the test round saved")
    if not page.eval(f"""document.getElementById('play-frame').contentWindow.hopscapeTest.module.FS
            .analyzePath('{SAVE}').exists"""):
        raise Failure("the test round's R made no save to check against")
    leave_play(page)
    if stored(page).get(SAVE) != players:
        raise Failure("the studio's test round wrote over the player's save of the same title")
    if page_bytes(page) != src:
        raise Failure("playing from a cell changed the edited game")
    if page.eval("studioTest.cursor.row") != row or page.eval("studioTest.cursor.col") != col:
        raise Failure("Escape did not come back to the cell the editor was at")
    library = stored(page).get("/hopscape/system/library/library.txt")
    if library and b"/studio/" in library:
        raise Failure("the studio's test round went into the player's library")
    print("ok: Escape comes back to the editor where it was, the game unchanged, the player's save too")


def check_written_game_plays(t):
    """A game the studio wrote (edited, in Shift_JIS) plays in the runner as in the page."""
    page = t.page
    page.eval("""(() => { const T = studioTest; T.setField('GameTitle', 'ホップの丘');
        T.setCode(2); T.setTool('fill'); T.fillRect(10, 14, 10, 16); })()""")
    page.wait_for("studioTest.checks[studioTest.checks.length - 1].ok === true", "the edited game checked")
    page.eval("studioTest.download()")
    z = last_download(page)
    d = os.path.join(t.work, "written")
    z.extractall(d)
    game = os.path.join(d, "sample", "sample.agm")
    if open(game, "rb").read() != page_bytes(page):
        raise Failure("the downloaded game file is not the one edited")
    keys = ROUND_KEYS + [(20, "RIGHT", True), (70, "RIGHT", False), (40, "SPACE", True), (44, "SPACE", False)]
    start_play(page, "play", [30, 80], keys[2:])
    ref = t.run.reference("written", keys, [30, 80], game=game)
    for n in (30, 80):
        t.run.same_picture(f"the written game at pass {n}", frame_of_play(page, n), f"{ref}/{n}.png")
    leave_play(page)
    # The runner reads the written file as the text it stands for.
    L = set_cells(lines_of(sample(t.source)), {(10, c): 2 for c in range(14, 17)})
    shutil.copytree(os.path.join(t.source, "games/sample"), os.path.join(t.work, "expected"))
    expected = os.path.join(t.work, "expected", "sample.agm")
    open(expected, "wb").write(joined(['"ホップの丘"' + L[0][len('"Hopscape Sample"'):]] + L[1:], "cp932"))
    traces = []
    for g in (game, expected):
        out = os.path.join(t.work, os.path.basename(os.path.dirname(g)) + ".trace")
        script = os.path.join(t.work, "trace-keys.txt")
        with open(script, "w") as f:
            for p, k, down in sorted(keys):
                f.write(f"{p} {'down' if down else 'up'} {k}\n")
        subprocess.run([t.run.sim, "--program-dir", t.run.sim_dir(f"trace-{len(traces)}"), "--command-line", g,
                        "--seed", SEED, "--input", script, "--frames", "120", "--trace", out],
                       check=True, env=t.run.env)
        traces.append(open(out, encoding="utf-8").read().replace(g, "GAME"))
    if traces[0] != traces[1]:
        raise Failure("the written game's trace differs from the trace of the text it stands for")
    undo_all(page)
    print("ok: the studio's game plays in the runner as in the page (pictures, trace)")


def colour_count(page, rgb):
    return page.eval(f"""(() => {{
        const c = document.getElementById('map'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i] === {rgb[0]} && d[i + 1] === {rgb[1]} && d[i + 2] === {rgb[2]}) n++;
        return n;
    }})()""")


def check_published(t, src, replay):
    page = t.page
    page.wait_for("studioTest.solved && studioTest.solved.outcome === 'clear'", "the playtester's clear")
    page.eval("""(() => { const s = document.getElementById('scroller'); s.scrollLeft = 0; s.scrollTop = 0;
        return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); })()""")
    drawn = {name: colour_count(page, rgb) for name, rgb in
             (("route", (30, 60, 230)), ("stomp", (255, 90, 0)), ("start", (0, 230, 0)), ("lone enemy", (255, 255, 0)))}
    # The sample's enemies all meet the player: no lone enemy to draw.
    drawn = {k: v for k, v in drawn.items() if k in ("route", "start")}
    if not all(drawn.values()):
        raise Failure(f"the playtester's findings are not all drawn over the map: {drawn}")
    print(f"ok: the verdict's route, stomp, start and lone enemy drawn in hopscape-solve --map's colours")
    page.wait_for("!document.getElementById('publish').disabled", "Publish offered")
    page.eval("studioTest.publish()")
    page.wait_for("studioTest.downloads.length > 0 && studioTest.downloads[studioTest.downloads.length - 1].name === 'sample-web.zip'",
                  "the published zip")
    z = last_download(page)
    out = os.path.join(t.work, "published")
    z.extractall(out)
    names = set(z.namelist())
    for need in ("index.html", "hopscape.js", "hopscape.wasm", "hopscape.data", "player/page.js", "shared/keep.js", "sw.js",
                 "manifest.webmanifest", "preview.png", "icon-192.png", "games.json",
                 "sample/sample.agm", "sample/tiles.png", "sample/sample.hopscape-replay"):
        if need not in names:
            raise Failure(f"the published zip lacks {need}")
    if [n for n in names if n.startswith("studio")]:
        raise Failure("the studio's own files were published")
    html = z.read("index.html").decode("utf-8")
    for tag in ('name="hopscape-game" content="sample/sample.agm"', 'property="og:title" content="Hopscape Sample"',
                'href="?replay=sample/sample.hopscape-replay"'):
        if tag not in html:
            raise Failure(f"the published page lacks {tag}")
    if "studio-link" in html:
        raise Failure("the published page links the studio")
    kept = z.read("sample/sample.hopscape-replay").decode()
    if z.read("sample/sample.agm") != src or kept != replay or not kept.startswith("hopscape-replay"):
        raise Failure("the published game or its replay differs")
    ref = t.run.reference("published", [], [10])
    if png_rgb(os.path.join(out, "preview.png")) != png_rgb(f"{ref}/10.png"):
        raise Failure("the published preview is not the runner's title screen")
    server = subprocess.Popen([sys.executable, os.path.join(t.source, "scripts/web-serve.py"), out],
                              stdout=subprocess.PIPE, text=True)
    try:
        base = server.stdout.readline().strip()
        t.page.open(f"{base}?seed={SEED}", capture=[10])
        t.run.same_picture("the published zip served alone plays its game", t.page.frame(10), f"{ref}/10.png")
        # Its "Watch a clear" link plays the clear the playtester found.
        t.page.open(f"{base}?replay=sample/sample.hopscape-replay",
                    until=("typeof hopscapeTest === 'object' && "
                           "hopscapeTest.notices.some((n) => n.text === 'Best run played in sync')",
                           "the published clear played in sync"))
    finally:
        server.terminate()
        server.wait()


def solver_replay(t):
    """hopscape-solve's clear of the sample: the studio's worker finds the same."""
    d = os.path.join(t.work, "solve")
    shutil.copytree(os.path.join(t.source, "games/sample"), d)
    solve = os.path.join(os.path.dirname(t.sim), "hopscape-solve")
    subprocess.run([solve, "--out", "clear.hopscape-replay", "sample.agm"], cwd=d, check=True, capture_output=True)
    return open(os.path.join(d, "clear.hopscape-replay"), encoding="utf-8").read()


def check_open_asked(t):
    """?game= opens a game of the page's own folder: a copy, the same bytes."""
    open_studio(t, "?game=/hopscape/games/sample/sample_skin.agm")
    skin = open(os.path.join(t.source, "games/sample/sample_skin.agm"), "rb").read()
    if t.page.eval("studioTest.game.file") != "sample_skin.agm" or page_bytes(t.page) != skin:
        raise Failure("?game= did not open the skin sample as it is")
    print("ok: ?game= opens the game named, byte for byte")


def check_choose_among_games(t):
    """Files picked with two game files among them: the studio asks which,
    by title and name, and opens the one chosen; cancelled, it opens none."""
    page = t.page
    folder = os.path.join(t.work, "several")
    shutil.copytree(os.path.join(t.source, "games/sample"), folder)
    sample_bytes = open(os.path.join(folder, "sample.agm"), "rb").read()
    second = sample_bytes.replace(b'"Hopscape Sample"', b'"Second Hill"', 1)
    open(os.path.join(folder, "second.agm"), "wb").write(second)
    os.remove(os.path.join(folder, "sample_skin.agm"))
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if os.path.isfile(os.path.join(folder, f)))
    shown = "[...document.querySelectorAll('#choose-list button')].map((b) => b.textContent)"
    for choice in ("Second Hill — second.agm", None):
        was = page.eval("studioTest.game.file + ' ' + studioTest.game.folder")
        set_files(page, "#open-files", files)
        page.wait_for("document.getElementById('choose-dialog').open", "the studio to ask which game")
        offered = page.eval(shown)
        if offered != ["Hopscape Sample — sample.agm", choice or "Second Hill — second.agm"]:
            raise Failure(f"the studio offers {offered}")
        if choice:
            page.eval(f"[...document.querySelectorAll('#choose-list button')].find((b) => b.textContent === {json.dumps(choice)}).click()")
            page.wait_for("studioTest.game.file === 'second.agm'", "the chosen game to open")
            if page_bytes(page) != second:
                raise Failure("the game opened is not the one chosen, byte for byte")
        else:
            page.eval("document.querySelector('#choose-dialog button[value=cancel]').click()")
            page.wait_for("!document.getElementById('choose-dialog').open", "the choice to close")
            if page.eval("studioTest.game.file + ' ' + studioTest.game.folder") != was:
                raise Failure("a cancelled choice opened a game")
    print("ok: among two game files picked, the one chosen opens; cancelled, none")


STUDIO = "/hopscape/system/studio"


def stored_keys(page):
    """Every path the browser's storage holds a record of, folders too."""
    return set(page.eval("""new Promise((resolve, reject) => {
        const r = indexedDB.open('/hopscape/system');
        r.onerror = () => reject(r.error);
        r.onsuccess = () => {
            const q = r.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
            q.onsuccess = () => { r.result.close(); resolve(q.result); };
            q.onerror = () => reject(q.error);
        };
    })"""))


def draft_rows(page):
    """The open dialog's drafts, opened afresh: "folder/file" -> whether each
    of its buttons (rename, duplicate, delete) may be pressed."""
    return page.eval("""(() => {
        document.getElementById('open-dialog').close();
        document.getElementById('open').click();
        const rows = {};
        for (const li of document.querySelectorAll('#open-lists li')) {
            const drafts = [...li.querySelectorAll('button.draft')];
            if (!drafts.length) continue;
            const name = li.querySelector('button').textContent.split(' — ').pop();
            rows[name] = drafts.map((b) => !b.disabled);
        }
        return rows;
    })()""")


def press_draft(page, name, what, answer=None):
    """Presses a draft's button (renameDraft, duplicateDraft, deleteDraft),
    the author answering the question it asks with `answer`."""
    page.eval(f"""(() => {{
        window.prompt = () => {json.dumps(answer)};
        window.confirm = () => {json.dumps(bool(answer))};
        const li = [...document.querySelectorAll('#open-lists li')].find((l) =>
            l.querySelector('button').textContent.endsWith(' — ' + {json.dumps(name)}));
        li.querySelector('button[data-draft={what}]').click();
    }})()""")


def check_drafts(t):
    """The open dialog's drafts: one duplicated (its whole folder), renamed,
    refused a name its folder has, deleted (its folder with it once no game
    file is left there), the game being edited never deleted and renamed
    where it stands: each change in the browser's storage, and a reload
    finds the game being edited under its new name."""
    page = t.page
    edited = page.eval("studioTest.game.folder.split('/').pop() + '/' + studioTest.game.file")
    folder = edited.split("/")[0]
    copy = f"{folder}-2"
    rows = draft_rows(page)
    if rows.get(edited) != [True, True, False]:
        raise Failure(f"the game being edited is offered as {rows.get(edited)} in {rows}")
    before = stored(page)
    press_draft(page, edited, "duplicateDraft")
    page.wait_for(f"[...document.querySelectorAll('#open-lists li')].some((l) => l.textContent.includes({json.dumps(copy + '/')}))",
                  "the copy listed")
    now = stored(page)
    mine = {k[len(f"{STUDIO}/{folder}/"):]: v for k, v in before.items() if k.startswith(f"{STUDIO}/{folder}/")}
    copied = {k[len(f"{STUDIO}/{copy}/"):]: v for k, v in now.items() if k.startswith(f"{STUDIO}/{copy}/")}
    if not mine or copied != mine:
        raise Failure(f"the stored copy holds {sorted(copied)}, the draft {sorted(mine)}")

    game_file = edited.split("/")[1]
    press_draft(page, f"{copy}/{game_file}", "renameDraft", "renamed")
    page.wait_for(f"[...document.querySelectorAll('#open-lists li')].some((l) => l.textContent.includes({json.dumps(copy + '/renamed.agm')}))",
                  "the renamed copy listed")
    keys = stored_keys(page)
    if f"{STUDIO}/{copy}/renamed.agm" not in keys or f"{STUDIO}/{copy}/{game_file}" in keys:
        raise Failure("the rename is not what the browser's storage holds")
    # A name its folder already has (in another letter case): refused, said, nothing renamed.
    others = sorted(n for n in copied if n.endswith(".agm") and n != game_file)
    if others:
        taken = others[0][:-4].upper()
        press_draft(page, f"{copy}/renamed.agm", "renameDraft", taken)
        page.wait_for("document.getElementById('message').open", "the taken name to be refused")
        said = page.eval("document.getElementById('message-text').textContent")
        page.eval("document.getElementById('message').close()")
        if others[0] not in said or f"{STUDIO}/{copy}/renamed.agm" not in stored_keys(page):
            raise Failure(f"a taken name: {said!r}")
    # Deleted, one game file after the other: the folder goes with the last.
    for name in ["renamed.agm", *others]:
        draft_rows(page)
        press_draft(page, f"{copy}/{name}", "deleteDraft", True)
        page.wait_for(f"![...document.querySelectorAll('#open-lists li')].some((l) => l.textContent.includes({json.dumps(f'{copy}/{name}')}))",
                      f"{name} deleted")
    page.wait_for(f"!studioTest.module.FS.analyzePath({json.dumps(f'{STUDIO}/{copy}')}).exists", "the copy's folder gone")
    left = [k for k in stored_keys(page) if k == f"{STUDIO}/{copy}" or k.startswith(f"{STUDIO}/{copy}/")]
    if left:
        raise Failure(f"deleted, the copy still has records in the browser's storage: {left}")

    # The game being edited, renamed: it goes on, and a reload finds it.
    data = page_bytes(page)
    draft_rows(page)
    press_draft(page, edited, "renameDraft", "hill")
    page.wait_for("studioTest.game.file === 'hill.agm'", "the edited game renamed")
    page.eval("document.getElementById('open-dialog').close()")
    open_studio(t)
    if page.eval("studioTest.game.file") != "hill.agm" or page_bytes(page) != data:
        raise Failure("reloaded, the studio does not edit the renamed game as it was")
    print(f"ok: a draft duplicated, renamed, refused a taken name and deleted, in the browser's storage too; "
          f"the game being edited renamed where it stands")


def loader_fields(t, data, name):
    """The runner's reading of a game file's bytes (hopscape-sim --fields)."""
    path = os.path.join(t.work, name)
    open(path, "wb").write(data)
    return json.loads(subprocess.run([t.sim, "--fields", path], check=True, capture_output=True,
                                     text=True).stdout)


def check_comma_survives_reload(t):
    """A new game's description with commas survives a reload, a paint and a
    download: the runner reads that description and the map painted."""
    page = t.page
    note = "Hop, skip and jump"
    page.eval("studioTest.newGame()")
    # The check of the edit is the next one shown: one asked before it is dropped.
    n = page.eval(f"(() => {{ studioTest.setField('GameNote', {json.dumps(note)}); return studioTest.checks.length; }})()")
    page.wait_for(f"studioTest.checks.length > {n} && studioTest.checks[studioTest.checks.length - 1].ok === true",
                  "the new game checked")
    before = page_bytes(page)
    written = loader_fields(t, before, "comma-before.agm")
    if written["GameNote"] != note or (written["RowCount"], written["ColCount"]) != (12, 20):
        raise Failure(f"the new game as written reads {written['GameNote']!r}, "
                      f"{written['RowCount']} x {written['ColCount']}")
    # A text the file cannot hold is refused in the page's words, the game unchanged.
    if page.eval("studioTest.setField('GameNote', 'say \"hi\", then')") is not False or page_bytes(page) != before:
        raise Failure("a text with a quote and a comma was taken")
    shown = page.eval("document.getElementById('note-GameNote').textContent")
    if "double quote" not in shown:
        raise Failure(f"the refused text shows {shown!r}")
    page.eval("studioTest.saveNow()")
    open_studio(t)
    seen = page.eval("(() => { const m = studioTest.game.model; return [m.fields.GameNote, m.fields.TileSheetFile, "
                     "m.fields.TimeLimit, m.map.rows, m.map.cols]; })()")
    if seen != [note, "tiles.png", "2400", 12, 20] or page_bytes(page) != before:
        raise Failure(f"reloaded, the studio reads {seen}{'' if page_bytes(page) == before else ', the file changed'}")
    n = page.eval("(() => { const T = studioTest; T.setCode(6); T.setTool('paint'); T.applyAt(5, 10); "
                  "return T.checks.length; })()")
    page.wait_for(f"studioTest.checks.length > {n} && studioTest.checks[studioTest.checks.length - 1].ok === true",
                  "the painted game checked")
    page.eval("studioTest.download()")
    z = last_download(page)
    game = [n for n in z.namelist() if n.endswith(".agm")]
    if len(game) != 1:
        raise Failure(f"the download holds {z.namelist()}")
    got = loader_fields(t, z.read(game[0]), "comma-downloaded.agm")
    expected = dict(written)
    expected["Map"] = [list(r) for r in written["Map"]]
    expected["Map"][5][10] = 6
    if got != expected:
        diff = {k: (got.get(k), v) for k, v in expected.items() if got.get(k) != v}
        raise Failure(f"the downloaded game reads otherwise: {diff}")
    print(f"ok: a description with commas ({note!r}) survives a reload, a paint and a download")


def all_checks(t):
    src = sample(t.source)
    replay = solver_replay(t)
    open_studio(t, f"?seed={SEED}")
    t.page.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    check_download_unchanged(t, src)
    check_edits(t, src)
    check_drawn_in_parts(t)
    check_cursor_after_undo(t, src)
    check_refused_field(t, src)
    check_search_cancelled(t)
    check_play_from_here(t, src)
    check_written_game_plays(t)
    check_published(t, src, replay)
    check_open_asked(t)
    check_comma_survives_reload(t)
    check_choose_among_games(t)
    check_drafts(t)


def main():
    return web_test_main(__doc__, "hopscape-web-studio.", all_checks)


if __name__ == "__main__":
    sys.exit(main())
