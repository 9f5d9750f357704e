#!/usr/bin/python3
"""The studio's author's tools in headless Chromium, with real mouse and key
input where the author would use it: a table of tool cases, each with the
game file expected after the action and the original's bytes after undo
(the map's size typed, a bucket fill, a line of two clicks, a right-click
erase, copy and paste within a game and into another game, cut, a selection
moved by dragging); Fit shows the whole of a large map; number keys pick the
palette's codes, the search box narrows it; ? shows every key in the page's
language; keys typed in a text field stay the field's. Screenshots of a
pasted copy and of the overview are written to docs/.

Usage: studio_tools_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR
Exits 77 (skipped) when chromium or python3-websocket is missing.
"""
import base64
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import Failure, web_test_main  # noqa: E402
from media_touch_test import Fingers, centre  # noqa: E402
from studio_test import joined, lines_of, open_studio, page_bytes, sample, undo_all  # noqa: E402

CTRL, SHIFT = 2, 8


def grid_of(lines, rows, cols):
    """The map's codes (rows of ints) from a game file's lines (map row r is line 3 + r)."""
    return [[int(lines[3 + r][2 * c:2 * c + 2]) for c in range(cols)] for r in range(rows)]


def pair(code):
    return f"{code:02d}" if code >= 0 else str(code)


def with_grid(lines, grid):
    out = list(lines)
    for r, row in enumerate(grid):
        out[3 + r] = "".join(pair(c) for c in row) + lines[3 + r][2 * len(row):]
    return out


def js_round(x):
    return int(x + 0.5) if x >= 0 else -int(-x + 0.5)


def line_cells(r0, c0, r1, c1):
    n = max(abs(r1 - r0), abs(c1 - c0))
    return [(js_round(r0 + (r1 - r0) * (k / n if n else 0)), js_round(c0 + (c1 - c0) * (k / n if n else 0)))
            for k in range(n + 1)]


def flood(grid, r, c, value):
    g = [list(row) for row in grid]
    code, todo = g[r][c], [(r, c)]
    while todo:
        r, c = todo.pop()
        if 0 <= r < len(g) and 0 <= c < len(g[0]) and g[r][c] == code:
            g[r][c] = value
            todo += [(r - 1, c), (r + 1, c), (r, c - 1), (r, c + 1)]
    return g


def cell_xy(page, row, col):
    """The middle of a map cell in the page's coordinates."""
    return page.eval(f"""(() => {{ const r = document.getElementById('sizer').getBoundingClientRect(),
        cs = 32 * studioTest.zoom; return [r.left + ({col} + 0.5) * cs, r.top + ({row} + 0.5) * cs]; }})()""")


def mouse(page, kind, row, col, button="left", modifiers=0):
    x, y = cell_xy(page, row, col)
    buttons = {"left": 1, "right": 2, "middle": 4}[button] if kind != "mouseReleased" else 0
    page.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button, buttons=buttons,
              clickCount=1, modifiers=modifiers)


def click(page, row, col, button="left", modifiers=0):
    for kind in ("mousePressed", "mouseReleased"):
        mouse(page, kind, row, col, button, modifiers)


def drag(page, a, b):
    mouse(page, "mousePressed", *a)
    mouse(page, "mouseMoved", (a[0] + b[0]) // 2, (a[1] + b[1]) // 2)
    mouse(page, "mouseMoved", *b)
    mouse(page, "mouseReleased", *b)


def key(page, k, modifiers=0):
    code = f"Key{k.upper()}" if k.isalpha() and len(k) == 1 else (f"Digit{k}" if k.isdigit() else k)
    vk = ord(k.upper()) if len(k) == 1 and k.isalnum() else {"?": 191, "Escape": 27, "Delete": 46}.get(k, 0)
    text = k if len(k) == 1 and not modifiers & CTRL else ""
    page.call("Input.dispatchKeyEvent", type="keyDown", key=k, code=code, windowsVirtualKeyCode=vk,
              nativeVirtualKeyCode=vk, modifiers=modifiers, text=text)
    page.call("Input.dispatchKeyEvent", type="keyUp", key=k, code=code, windowsVirtualKeyCode=vk,
              nativeVirtualKeyCode=vk, modifiers=modifiers)


def frame(page):
    page.eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")


def tool(page, name, code=None):
    page.eval(f"(() => {{ {'' if code is None else f'studioTest.setCode({code});'} studioTest.setTool('{name}');"
              " document.getElementById('scroller').scrollTo(0, 0); })()")
    frame(page)


def set_size(page, rows, cols):
    """Both numbers typed, then the change: one step."""
    page.eval(f"""(() => {{ document.getElementById('map-rows').value = '{rows}';
        const i = document.getElementById('map-cols'); i.value = '{cols}'; i.dispatchEvent(new Event('change')); }})()""")


def tool_cases(src):
    """(name, action on the page, expected bytes, or None when the page's own
    bytes before the action give them: a function of them)."""
    L = lines_of(src)
    rows, cols = 15, 60
    g = grid_of(L, rows, cols)
    head = lambda rr, cc: [L[0], ",".join(L[1].split(",")[:2] + [str(rr), str(cc)]), L[2]]
    grown = head(17, 62) + [r + "0000" for r in L[3:18]] + ["00" * 62] * 2 + L[18:]
    cut_to = head(13, 58) + [r[:116] for r in L[3:16]] + L[18:]
    sky = next((r, c) for r in range(rows) for c in range(cols) if g[r][c] == 0)
    line = [list(r) for r in g]
    for r, c in line_cells(2, 3, 6, 11):
        line[r][c] = 10
    block = next((r, c) for r in range(rows) for c in range(cols) if g[r][c] == 2)
    erased = [list(r) for r in g]
    erased[block[0]][block[1]] = 0
    # Rows 9 to 12, columns 6 to 9: sky, decor and ground.
    piece = [row[6:10] for row in g[9:13]]
    pasted = [list(r) for r in g]
    for r in range(4):
        pasted[2 + r][14:18] = piece[r]
    cut = [list(r) for r in g]
    for r in range(9, 13):
        cut[r][6:10] = [0] * 4
    moved = [list(r) for r in cut]
    for r in range(4):
        moved[7 + r][11:15] = piece[r]

    def in_other_game(before):
        lines = lines_of(before)
        h = [int(v) for v in lines[1].split(",")[2:4]]
        other = grid_of(lines, *h)
        for r in range(4):
            other[2 + r][2:6] = piece[r]
        return joined(with_grid(lines, other))

    def paste_other(page):
        page.eval("studioTest.newGame()")
        page.wait_for("studioTest.game.file === 'new-game.agm'", "the new game")
        tool(page, "select")
        click(page, 2, 2)
    return [
        ("the map's size typed larger", lambda p: set_size(p, 17, 62), joined(grown)),
        ("the map's size typed smaller", lambda p: set_size(p, 13, 58), joined(cut_to)),
        ("a bucket fill of the sky with decor 11", lambda p: (tool(p, "bucket", 11), click(p, *sky)),
         joined(with_grid(L, flood(g, *sky, 11)))),
        ("a line of two clicks", lambda p: (tool(p, "line", 10), click(p, 2, 3), click(p, 6, 11)),
         joined(with_grid(L, line))),
        ("a line by a drag", lambda p: (tool(p, "line", 3), drag(p, (1, 12), (3, 20))),
         joined(with_grid(L, [[3 if (r, c) in line_cells(1, 12, 3, 20) else v for c, v in enumerate(row)]
                              for r, row in enumerate(g)]))),
        ("a right-click erases a block", lambda p: (tool(p, "paint", 3), click(p, *block, button="right")),
         joined(with_grid(L, erased))),
        ("copy and paste within the game",
         lambda p: (tool(p, "select"), drag(p, (9, 6), (12, 9)), key(p, "c", CTRL), click(p, 2, 14), key(p, "v", CTRL)),
         joined(with_grid(L, pasted))),
        ("cut", lambda p: (tool(p, "select"), drag(p, (9, 6), (12, 9)), key(p, "x", CTRL)), joined(with_grid(L, cut))),
        ("a selection moved by dragging",
         lambda p: (tool(p, "select"), drag(p, (9, 6), (12, 9)), drag(p, (10, 7), (8, 12))), joined(with_grid(L, moved))),
        ("paste into another game",
         lambda p: (tool(p, "select"), drag(p, (9, 6), (12, 9)), key(p, "c", CTRL), paste_other(p), key(p, "v", CTRL)),
         in_other_game),
    ]


def check_tools(t, src):
    page = t.page
    for name, act, expected in tool_cases(src):
        page.eval("document.getElementById('scroller').focus()")
        act(page)
        got = page_bytes(page)
        if callable(expected):
            # Against the other game as it was opened, before the action.
            original = page.eval("Array.from(studioTest.module.FS.readFile(studioTest.game.folder + '/' + "
                                 "studioTest.game.file))")  # the file as kept: the edited bytes
            undo_all(page)
            original = page_bytes(page)
            expected = expected(original)
            page.eval("(() => { while (!document.getElementById('redo').disabled) studioTest.redo(); })()")
            got = page_bytes(page)
        else:
            original = src
        def same(got, expected, what):
            if got != expected:
                keep = os.path.join(t.work, name.replace(" ", "-"))
                open(keep + ".got.agm", "wb").write(got)
                open(keep + ".expected.agm", "wb").write(expected)
                raise Failure(f"{name}: {what} ({keep}.got.agm, .expected.agm)")
        if expected == original:
            raise Failure(f"{name}: the case changes nothing")
        same(got, expected, "the studio wrote another file")
        page.eval("studioTest.undo()")
        same(page_bytes(page), original, "one undo does not give the original bytes back")
        page.eval("studioTest.redo()")
        same(page_bytes(page), expected, "redone, the file is not the edited one")
        undo_all(page)
        key(page, "Escape")
        print(f"ok: {name}")
    # Back to (a copy of) the sample.
    open_studio(t, "?game=/hopscape/games/sample/sample.agm")


def check_touch(t, src):
    """One finger selects, moves a selection and draws a line; the Copy and
    Paste buttons stand for the keys: the same files as the mouse's."""
    page = t.page
    expected = {name: e for name, _, e in tool_cases(src)}
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    try:
        f = Fingers(page)

        def tap(at):
            f.press(0, at)
            time.sleep(0.05)
            f.lift(0)
            time.sleep(0.05)

        def swipe(a, b):
            f.press(0, tuple(cell_xy(page, *a)))
            for k in (1, 2, 3):
                f.move(0, tuple(cell_xy(page, a[0] + (b[0] - a[0]) * k / 3, a[1] + (b[1] - a[1]) * k / 3)))
            f.lift(0)

        cases = [
            ("copy and paste within the game", lambda: (
                tool(page, "select"), swipe((9, 6), (12, 9)), tap(centre(page, "#copy")),
                tap(tuple(cell_xy(page, 2, 14))), tap(centre(page, "#paste")))),
            ("a selection moved by dragging", lambda: (
                tool(page, "select"), swipe((9, 6), (12, 9)), swipe((10, 7), (8, 12)))),
            ("a line by a drag", lambda: (tool(page, "line", 3), swipe((1, 12), (3, 20)))),
        ]
        for name, act in cases:
            act()
            if page_bytes(page) != expected[name]:
                raise Failure(f"by touch, {name}: the studio wrote another file; " + str(page.eval("[studioTest.selection, studioTest.cursor, document.getElementById('status').textContent, document.getElementById('undo').disabled, studioTest.zoom]")))
            page.eval("studioTest.undo()")
            if page_bytes(page) != src:
                raise Failure(f"by touch, {name}: one undo does not give the original bytes back")
            key(page, "Escape")
            print(f"ok: by touch, {name}")
    finally:
        page.call("Emulation.setTouchEmulationEnabled", enabled=False)


def check_limits(t, src):
    page = t.page
    for rows, cols in ((0, 60), (15, 1024), (4101, 1023), (2.5, 60)):
        set_size(page, rows, cols)
        shown = page.eval("[document.getElementById('map-rows').value, document.getElementById('map-cols').value]")
        if page_bytes(page) != src or shown != ["15", "60"]:
            raise Failure(f"a size of {rows} x {cols} was taken, or the inputs show {shown}")
    print("ok: a size past the limits is refused, the inputs show the map's")


def check_fit(t, src, shot=None):
    page = t.page
    set_size(page, 1000, 1023)
    page.eval("document.getElementById('zoom-fit').click()")
    frame(page)
    got = page.eval("""(() => { const s = document.getElementById('scroller'), z = document.getElementById('sizer');
        return { zoom: studioTest.zoom, w: z.offsetWidth, h: z.offsetHeight, cw: s.clientWidth, ch: s.clientHeight,
          sw: s.scrollWidth, sh: s.scrollHeight }; })()""")
    if not (got["zoom"] < 0.25 and got["w"] <= got["cw"] and got["h"] <= got["ch"] and got["sw"] <= got["cw"]
            and got["sh"] <= got["ch"] and (got["w"] >= got["cw"] - 2 or got["h"] >= got["ch"] - 2)):
        raise Failure(f"Fit leaves the map otherwise than filling the view: {got}")
    # The sample's part of the map is drawn: its blocks' colour is on the canvas.
    drawn = page.eval("""(() => { const c = document.getElementById('map'), d = c.getContext('2d').getImageData(0, 0,
        c.width, c.height).data; const seen = new Set();
        for (let i = 0; i < d.length; i += 4) seen.add(d[i] << 16 | d[i + 1] << 8 | d[i + 2]); return seen.size; })()""")
    if drawn < 3:
        raise Failure(f"the overview draws {drawn} colours")
    if shot:
        shot("overview")
    undo_all(page)
    key(page, "+")
    if page.eval("studioTest.zoom") != 0.25:
        raise Failure(f"zooming in from Fit's zoom gives {page.eval('studioTest.zoom')}")
    key(page, "w")
    key(page, "g")
    frame(page)
    if not page.eval("studioTest.grid && studioTest.zoom > 0.25"):
        raise Failure("W did not fit the sample, or G did not show the grid")
    key(page, "g")
    print(f"ok: Fit shows the whole map ({got['w']} x {got['h']} px in {got['cw']} x {got['ch']}), W and G keys")


def check_palette_keys(t, src):
    page = t.page
    # The middle button, and Alt with a click, pick the code under the cursor.
    selected = "document.querySelector('#palette [aria-selected=true]').dataset.code"
    tool(page, "paint", 0)
    click(page, 3, 9, button="middle")
    middle = page.eval(selected)
    click(page, 12, 3, modifiers=1)  # Alt
    alt = page.eval(selected)
    if [middle, alt] != ["10", "2"] or page_bytes(page) != src:
        raise Failure(f"middle-click and Alt+click picked {middle} and {alt}, or changed the map")
    tool(page, "paint", 0)
    key(page, "3")
    if page.eval("studioTest.game && document.querySelector('#palette [aria-selected=true]').dataset.code") != "2":
        raise Failure("3 did not pick the third code (Block)")
    page.eval("(() => { const s = document.getElementById('palette-search'); s.focus(); s.value = 'goal';"
              " s.dispatchEvent(new Event('input')); })()")
    key(page, "1")  # typed into the box: the box's
    if page.eval("document.querySelector('#palette [aria-selected=true]').dataset.code") != "2":
        raise Failure("1 typed in the search box picked a code")
    page.eval("(() => { const s = document.getElementById('palette-search'); s.value = 'goal';"
              " s.dispatchEvent(new Event('input')); document.getElementById('scroller').focus(); })()")
    shown = page.eval("[...document.querySelectorAll('#palette button')].filter((b) => !b.hidden).map((b) => b.dataset.code)")
    key(page, "1")
    picked = page.eval("document.querySelector('#palette [aria-selected=true]').dataset.code")
    if shown != ["6"] or picked != "6":
        raise Failure(f"searching 'goal' shows codes {shown}, 1 picks {picked}")
    page.eval("(() => { const s = document.getElementById('palette-search'); s.value = '';"
              " s.dispatchEvent(new Event('input')); })()")
    # Keys typed in a text field are the field's: no code picked, nothing pasted.
    page.eval("document.getElementById('field-GameTitle').focus()")
    key(page, "4")
    key(page, "v", CTRL)
    if page.eval("document.querySelector('#palette [aria-selected=true]').dataset.code") != "6" or page_bytes(page) != src:
        raise Failure("a number or Ctrl+V typed in the title changed the code or the map")
    page.eval("document.getElementById('field-GameTitle').value = 'Hopscape Sample'; document.getElementById('scroller').focus()")
    print("ok: number keys pick the shown codes, the search narrows the palette, a text field keeps its keys")


def check_sheet(t, lang_words):
    page = t.page
    key(page, "?")
    page.wait_for("document.getElementById('keys-dialog').open", "the shortcut sheet")
    text = page.eval("document.getElementById('keys-table').innerText")
    rows = page.eval("document.querySelectorAll('#keys-table tr').length")
    missing = [k for k in ("Ctrl+C", "1–9", "W", "G", "F", "L", "?") + lang_words if k not in text]
    if rows < 20 or missing:
        raise Failure(f"the sheet lists {rows} keys, without {missing}")
    key(page, "Escape")
    page.wait_for("!document.getElementById('keys-dialog').open", "the sheet closed")
    print(f"ok: ? shows the sheet of {rows} keys in the page's language")


def screenshots(t):
    """docs/studio-paste*.png: a selection of the sample and its pasted copy;
    docs/studio-overview*.png: a map of 120 × 300 made of the sample's, at Fit."""
    page = t.page

    def shot(name, suffix):
        png = base64.b64decode(page.call("Page.captureScreenshot", format="png")["data"])
        open(os.path.join(t.source, "docs", f"studio-{name}{suffix}.png"), "wb").write(png)

    open_studio(t, "?game=/hopscape/games/sample/sample.agm")
    for w, h, suffix in ((1280, 800, ""), (820, 1180, "-tablet")):
        page.call("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=1, mobile=False)
        for k in "+++++-":  # zoom 1, whatever the zoom was
            key(page, k)
        tool(page, "select", 2)
        drag(page, (8, 3), (11, 10))
        key(page, "c", CTRL)
        click(page, 3, 12)
        key(page, "v", CTRL)
        frame(page)
        shot("paste", suffix)
        undo_all(page)
        key(page, "Escape")
        # The copies without starts: one player, and enemies the loader takes.
        page.eval("""(() => { const T = studioTest; T.resizeTo(120, 300); T.selectRect(0, 0, 14, 59);
            const text = T.copy().split('\\n').map((l) => l.match(/../g).map((p) => (['01', '04', '05'].includes(p) ? '00' : p)).join(''));
            localStorage.setItem('hopscape-studio-clipboard', text.join('\\n'));
            for (let r = 0; r < 120; r += 15) for (let c = 0; c < 300; c += 60) if (r || c) { T.select(r, c); T.paste(); }
            T.selectRect(-1, -1, -1, -1); T.select(0, 0); })()""")
        key(page, "w")
        frame(page)
        shot("overview", suffix)
        undo_all(page)
    page.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    print("ok: screenshots of a pasted copy and of the overview in docs/")


def check_japanese(t):
    """The sheet in Japanese on a Japanese page."""
    page = t.page
    agent = page.eval("navigator.userAgent")
    try:
        page.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage="ja-JP,ja")
        open_studio(t)
        check_sheet(t, ("塗りつぶし", "貼り付け"))
    finally:
        page.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage="en-US")


def all_checks(t):
    src = sample(t.source)
    t.page.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    open_studio(t)
    check_limits(t, src)
    check_palette_keys(t, src)
    check_sheet(t, ("Bucket fill", "paste"))
    check_fit(t, src)
    check_tools(t, src)
    check_touch(t, src)
    if os.environ.get("HOPSCAPE_SHOTS") == "1":
        screenshots(t)
    check_japanese(t)


def main():
    return web_test_main(__doc__, "hopscape-web-studio-tools.", all_checks)


if __name__ == "__main__":
    sys.exit(main())
