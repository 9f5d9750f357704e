#!/usr/bin/python3
"""The studio never loses an author's work, in headless Chromium: two studio
tabs and the Play frame's own Studio button never write an older copy over
the stored game, and a tab that does not hold the game takes no edit (keys,
mouse) and writes nothing; reloading comes back to the game being edited,
with the text typed in a field; a pinch zooms and changes no cell; opening
a game shows its top left; a tool key works after a button was clicked.

Usage: studio_tabs_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR
Exits 77 (skipped) when chromium or python3-websocket is missing.
HOPSCAPE_WEB_KEEP=1 keeps the work folder after a passing run too.
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import PASS_TIMEOUT, SEED, Failure, fresh, web_test_main  # noqa: E402
from keep_test import finish, stored  # noqa: E402
from media_touch_test import Fingers  # noqa: E402
from studio_test import page_bytes  # noqa: E402

READY = "typeof studioTest === 'object' && studioTest.ready && studioTest.holding && studioTest.checks.length > 0"
GAME_PATH = "studioTest.game.folder + '/' + studioTest.game.file"
# Cells of the sample's open sky, painted by the edits below.
SKY = [(1, 10), (1, 11), (2, 10), (2, 11)]


def settle(page, expression, what):
    """wait_for across a reload: a check made while the page is replaced fails, and is made again."""
    end = time.monotonic() + PASS_TIMEOUT
    while time.monotonic() < end:
        try:
            if page.eval(expression):
                return
        except Failure:
            pass
        time.sleep(0.1)
    raise Failure(f"waited {PASS_TIMEOUT} s for {what}")


def open_studio_at(page, url):
    page.call("Page.navigate", url=url)
    settle(page, READY, "the studio holding its game")


def key(page, name, code, vk, shift=False, text=None):
    down = {"type": "keyDown", "key": name, "code": code, "windowsVirtualKeyCode": vk,
            "modifiers": 8 if shift else 0}
    if text:
        down["text"] = text
    page.call("Input.dispatchKeyEvent", **down)
    page.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=code, windowsVirtualKeyCode=vk,
              modifiers=8 if shift else 0)


def click(page, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        page.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def centre_of(page, selector):
    return page.eval(f"""(() => {{ const r = document.querySelector({json.dumps(selector)}).getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2]; }})()""")


def cell_point(page, row, col):
    """The page point at the centre of a map cell."""
    return page.eval(f"""(() => {{ const r = document.getElementById('sizer').getBoundingClientRect();
        const cs = r.width / studioTest.game.model.map.cols;
        return [r.left + ({col} + 0.5) * cs, r.top + ({row} + 0.5) * cs]; }})()""")


def cells(page, at):
    return page.eval(f"""(() => {{ const m = studioTest.game.model.map;
        return {json.dumps(at)}.map(([r, c]) => m.cells[r * m.cols + c]); }})()""")


def paint_sky(page):
    """Four cells of sky become blocks, one step each; stored before it returns."""
    for r, c in SKY:
        page.eval(f"studioTest.setCode(2); studioTest.setTool('paint'); studioTest.applyAt({r}, {c})")
    page.eval("studioTest.saveNow()")


def waiting_notice(page):
    settle(page, "typeof studioTest === 'object' && !document.getElementById('other-tab').hidden"
                 " && !document.getElementById('edit-here').disabled", "the notice of the other tab")
    said = page.eval("document.getElementById('other-tab').innerText")
    if "open in another tab" not in said or "Edit here" not in said:
        raise Failure(f"the waiting studio tab says {said!r}")
    return said


def check_two_tabs(t):
    """Tab 1 plays; tab 2 opens the same game, edits here and edits; tab 1
    comes back from playing to a notice, takes no edit, writes nothing, and
    once tab 2 is closed shows tab 2's edits, which the store keeps."""
    one = t.page
    fresh(one, t.base)
    open_studio_at(one, f"{t.base}studio.html?seed={SEED}")
    path = one.eval(GAME_PATH)
    original = page_bytes(one)
    one.eval("document.getElementById('play').click()")
    one.wait_for("(() => { const w = document.getElementById('play-frame').contentWindow;"
                 " return w && w.hopscapeTest && w.hopscapeTest.pass > 5; })()", "the play frame running")

    two = one.new_tab()
    try:
        two.call("Page.navigate", url=one.eval("location.href"))
        waiting_notice(two)
        two.eval("document.getElementById('edit-here').click()")
        settle(two, READY, "tab 2 editing here")
        if two.eval(GAME_PATH) != path:
            raise Failure(f"tab 2 opened {two.eval(GAME_PATH)}, not the game tab 1 edits ({path})")
        paint_sky(two)
        edited = page_bytes(two)
        if edited == original or stored(two).get(path) != edited:
            raise Failure("tab 2's four edits are not stored")

        # Tab 1 leaves the Play frame while tab 2 holds the game.
        key(one, "Escape", "Escape", 27)
        said = waiting_notice(one)
        if one.eval("studioTest.holding"):
            raise Failure("tab 1 holds the game while tab 2 edits it")
        # Keys, a click on the map, a hidden page: no edit, no write. (Not
        # on the focused "Edit here", where Enter would rightly take over.)
        one.eval("document.activeElement.blur()")
        key(one, "ArrowRight", "ArrowRight", 39, shift=True)
        key(one, "Enter", "Enter", 13, text="\r")
        key(one, "e", "KeyE", 69, text="e")
        key(one, "Enter", "Enter", 13, text="\r")
        click(one, *cell_point(one, 5, 5))
        one.eval("""(() => {
            let state = 'hidden';
            Object.defineProperty(document, 'visibilityState', { get: () => state, configurable: true });
            document.dispatchEvent(new Event('visibilitychange'));
            window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }));
            state = 'visible';
            document.dispatchEvent(new Event('visibilitychange'));
        })()""")
        time.sleep(0.5)
        if page_bytes(one) != original or not one.eval("document.getElementById('undo').disabled"):
            raise Failure("tab 1 took an edit while tab 2 held the game")
        if stored(one).get(path) != edited:
            raise Failure("tab 1, waiting, wrote over tab 2's edits")
        print(f"ok: back from Play while another tab edits: {said.splitlines()[0]!r}, no edit taken, nothing written")
    finally:
        finish(two)

    # Tab 2 closed: tab 1 holds the game again, as tab 2 left it.
    settle(one, READY + f" && studioTest.game.folder + '/' + studioTest.game.file === {json.dumps(path)}",
           "tab 1 holding the game again")
    if page_bytes(one) != edited:
        raise Failure("tab 1 shows its older copy of the game, not tab 2's edits")
    one.eval("studioTest.saveNow()")
    if stored(one).get(path) != edited:
        raise Failure("tab 1's older copy replaced tab 2's edits in the store")
    print("ok: the other tab closed, this one shows and keeps its four edits")


def check_frame_studio_button(t):
    """The Play frame's own Studio button goes back to the studio around it."""
    page = t.page
    path = page.eval(GAME_PATH)
    page.eval("studioTest.setCode(3); studioTest.setTool('paint'); studioTest.applyAt(4, 12)")
    page.eval("studioTest.saveNow()")
    edited = page_bytes(page)
    page.eval("document.getElementById('play').click()")
    page.wait_for("(() => { const w = document.getElementById('play-frame').contentWindow;"
                  " return w && w.hopscapeTest && w.hopscapeTest.pass > 5; })()", "the play frame running")
    page.eval("document.getElementById('play-frame').contentDocument.getElementById('studio-link').click()")
    try:
        page.wait_for("document.getElementById('play-overlay').hidden && studioTest.holding",
                      "the studio back from its frame")
    except Failure:
        inner = page.eval("document.getElementById('play-frame').contentWindow.location.href")
        raise Failure(f"the frame's Studio button did not come back to the studio (the frame shows {inner})")
    if page.eval("typeof document.getElementById('play-frame').contentWindow.studioTest") != "undefined":
        raise Failure("a second studio opened in the Play frame")
    page.eval("studioTest.setCode(2); studioTest.applyAt(4, 13)")
    page.eval("studioTest.saveNow()")
    if stored(page).get(path) != page_bytes(page) or page_bytes(page) == edited:
        raise Failure("the studio's edit after its frame is not what is stored")
    page.eval("studioTest.undo(); studioTest.undo()")
    print("ok: the Play frame's Studio button comes back to the studio, which keeps the game")


def check_reload(t):
    """?game= makes its copy once: a reload comes back to it, edited."""
    page = t.page
    fresh(page, t.base)
    open_studio_at(page, f"{t.base}studio.html?game=/hopscape/games/sample/sample.agm")
    path = page.eval(GAME_PATH)
    paint_sky(page)
    edited = page_bytes(page)
    page.call("Page.reload")
    settle(page, READY, "the studio reloaded")
    if page.eval(GAME_PATH) != path or page_bytes(page) != edited:
        raise Failure(f"the reload opened {page.eval(GAME_PATH)}, not the edited {path}")
    print(f"ok: a reload of ?game= comes back to the copy edited ({path})")


def check_field_reload(t):
    """A field's text typed and not yet committed is kept by a reload."""
    page = t.page
    fresh(page, t.base)
    open_studio_at(page, f"{t.base}studio.html?seed={SEED}")
    page.eval("document.getElementById('field-GameTitle').focus(); document.getElementById('field-GameTitle').select()")
    page.call("Input.insertText", text="Hill of hops")
    page.call("Page.reload")
    settle(page, READY, "the studio reloaded")
    title = page.eval("document.getElementById('field-GameTitle').value")
    if title != "Hill of hops" or page.eval("studioTest.game.model.fields.GameTitle") != "Hill of hops":
        raise Failure(f"the title typed before the reload is lost: the field shows {title!r}")
    print("ok: a field's text typed and not committed survives a reload")


def check_pinch(t):
    """Two fingers zoom and scroll; the first finger's stroke is taken back.
    One finger still paints, one step to undo."""
    page = t.page
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    try:
        fresh(page, t.base)
        open_studio_at(page, f"{t.base}studio.html?seed={SEED}")
        touched = SKY + [(6, 12)]
        before = cells(page, touched)
        original = page_bytes(page)
        width = page.eval("document.getElementById('sizer').offsetWidth")
        page.eval("studioTest.setCode(2); studioTest.setTool('paint')")
        f = Fingers(page)
        f.press(0, cell_point(page, *SKY[0]))
        f.move(0, cell_point(page, *SKY[1]))
        f.lift(0)
        page.wait_for("!document.getElementById('undo').disabled", "one finger's stroke")
        if cells(page, SKY[:2]) != [2, 2]:
            raise Failure(f"one finger's stroke painted {cells(page, SKY[:2])}")
        page.eval("studioTest.undo()")
        if cells(page, touched) != before or page_bytes(page) != original:
            raise Failure("one undo does not take back one finger's stroke")
        print("ok: one finger paints, one step to undo")

        f.press(0, cell_point(page, *SKY[0]))
        f.move(0, cell_point(page, *SKY[1]))
        x, y = cell_point(page, 6, 12)
        f.press(1, (x, y))
        for step in range(1, 9):
            f.move(1, (x + 25 * step, y + 25 * step))
        f.lift(1)
        f.lift(0)
        time.sleep(0.3)
        if cells(page, touched) != before or page_bytes(page) != original:
            raise Failure(f"a pinch changed cells: {before} became {cells(page, touched)}")
        if not page.eval("document.getElementById('undo').disabled"):
            raise Failure("a pinch left a step to undo")
        zoomed = page.eval("document.getElementById('sizer').offsetWidth")
        if zoomed <= width:
            raise Failure(f"fingers spread apart did not zoom in (map {width} px wide, then {zoomed})")
        print(f"ok: a pinch zooms ({width} to {zoomed} px) and changes no cell")
    finally:
        page.call("Emulation.setTouchEmulationEnabled", enabled=False)


def check_view(t):
    """A smaller game opens at its top left."""
    page = t.page
    open_studio_at(page, f"{t.base}studio.html?seed={SEED}")
    page.eval("document.getElementById('zoom-in').click()")
    page.eval("""(() => { const s = document.getElementById('scroller');
        s.scrollLeft = s.scrollWidth; s.scrollTop = s.scrollHeight; })()""")
    page.eval("studioTest.newGame()")
    at = page.eval("[document.getElementById('scroller').scrollLeft, document.getElementById('scroller').scrollTop]")
    if at != [0, 0]:
        raise Failure(f"a new, smaller game opened scrolled to {at}, not its top left")
    print("ok: opening a game shows its top left")


def check_tool_keys(t):
    """V selects after a tool button was clicked, not while typing in a field."""
    page = t.page
    open_studio_at(page, f"{t.base}studio.html?seed={SEED}")
    page.eval("studioTest.newGame()")
    pressed = "document.querySelector('[data-tool=\"select\"]').getAttribute('aria-pressed') === 'true'"
    page.eval("document.getElementById('field-GameTitle').focus()")
    key(page, "v", "KeyV", 86, text="v")
    if page.eval(pressed):
        raise Failure("V typed in a text field chose the select tool")
    click(page, *centre_of(page, "[data-tool='erase']"))
    if page.eval("document.activeElement.dataset.tool") != "erase":
        raise Failure("the click did not leave the erase button focused")
    key(page, "v", "KeyV", 86, text="v")
    if not page.eval(pressed):
        raise Failure("V after a click on a tool button did not choose the select tool")
    # A block of the new game's left wall: the erase tool would take it.
    original = page_bytes(page)
    click(page, *cell_point(page, 0, 1))
    if page_bytes(page) != original or page.eval("[studioTest.cursor.row, studioTest.cursor.col]") != [0, 1]:
        raise Failure("the click after V edited the map instead of selecting the cell")
    print("ok: a tool key works after a button was clicked, not while typing")


def all_checks(t):
    t.page.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    check_two_tabs(t)
    check_frame_studio_button(t)
    check_reload(t)
    check_field_reload(t)
    check_pinch(t)
    check_view(t)
    check_tool_keys(t)


def main():
    return web_test_main(__doc__, "hopscape-web-studio-tabs.", all_checks)


if __name__ == "__main__":
    sys.exit(main())
