#!/usr/bin/python3
"""Every control within reach, in headless Chromium, checked against the
headless runner: Tab goes round the picture and the page's buttons, keys
pressed on a button never reach the game and Escape gives them back; by touch
the menu opens the settings (F1) and the library (F2), which work by touch;
on phones and a tablet (390 x 844, 844 x 390, 360 x 640, 820 x 1180), in
English and Japanese, nothing on the page overlaps, everything fits, and the
texts are the page's language.

Usage: reach_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR
Exits 77 (skipped) when chromium or python3-websocket is missing.
HOPSCAPE_WEB_KEEP=1 keeps the work folder (with the screenshots) after a
passing run too.
"""
import base64
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import SEED, Failure, web_test_main  # noqa: E402
from media_touch_test import GAME_KEY_NAMES, Fingers, centre, runner  # noqa: E402

SIZES = ((390, 844), (844, 390), (360, 640), (820, 1180))
# The keys the touch menu and buttons press by name, as the runner's script names them.
NAMED_KEYS = {"F1": "F1", "F2": "F2", "Escape": "ESCAPE", "Delete": "DELETE"}


def key(page, key_name, code, vk, shift=False):
    """A real key press on whatever has the focus."""
    for kind in ("rawKeyDown", "keyUp"):
        page.call("Input.dispatchKeyEvent", type=kind, key=key_name, code=code, modifiers=8 if shift else 0,
                  windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)


def focused(page):
    return page.eval("document.activeElement && document.activeElement.id")


def check_keyboard(page, run, base):
    """Tab from the game reaches each of the page's buttons and comes back;
    keys on a button leave the game as it was; Escape returns the keys to it."""
    page.call("Storage.clearDataForOrigin", origin=base.rstrip("/"), storageTypes="all")
    page.open(f"{base}index.html?seed={SEED}")
    page.eval("document.getElementById('canvas').focus()")
    round_trip = ["open-game", "fullscreen", "export-data", "import-file", "studio-link", "canvas"]
    seen = []
    for _ in round_trip:
        key(page, "Tab", "Tab", 9)
        seen.append(focused(page))
    if seen != round_trip:
        raise Failure(f"Tab from the game went {seen}, not {round_trip}")
    key(page, "Tab", "Tab", 9, shift=True)
    if focused(page) != "studio-link":
        raise Failure(f"Shift+Tab from the game went to {focused(page)}")
    for _ in range(4):
        key(page, "Tab", "Tab", 9, shift=True)
    if focused(page) != "open-game":
        raise Failure(f"Shift+Tab went to {focused(page)}, not the first button")
    # Keys on a button: the arrows, the pause, save and spare keys. (Not F1,
    # which the browser takes for its help there.)
    for name, code, vk in (("ArrowDown", "ArrowDown", 40), ("ArrowDown", "ArrowDown", 40),
                           ("ArrowUp", "ArrowUp", 38), ("q", "KeyQ", 81), ("r", "KeyR", 82),
                           ("x", "KeyX", 88), ("ArrowDown", "ArrowDown", 40)):
        key(page, name, code, vk)
    key(page, "Escape", "Escape", 27)
    if focused(page) != "canvas":
        raise Failure(f"Escape on a button left the focus on {focused(page)}")
    if page.eval("hopscapeTest.messages.length") or page.eval("document.getElementById('chooser').open"):
        raise Failure("a key on a button opened something")
    shot = page.eval("hopscapeTest.pass") + 10
    page.eval(f"hopscapeTest.capture({shot})")
    ref = run.reference("keys-on-buttons", [], [shot])
    run.same_picture("the title untouched by keys on the page's buttons", page.frame(shot), f"{ref}/{shot}.png")
    # Given back, the keys reach the game again.
    key(page, "ArrowDown", "ArrowDown", 40)
    later = page.eval("hopscapeTest.pass") + 10
    page.eval(f"hopscapeTest.capture({later})")
    if page.frame(later) == page.frame(shot):
        raise Failure("after Escape a key on the game does not reach it")
    print(f"ok: Tab goes round {round_trip}; keys on a button stay there; Escape gives them back")


def tap(page, selector):
    """A finger's tap on an element (a click follows, as on a phone)."""
    x, y = centre(page, selector)
    point = [{"x": x, "y": y, "id": 9, "radiusX": 4, "radiusY": 4, "force": 1}]
    page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
    page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def phone(page, width, height):
    page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=2,
              mobile=True)
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def logged(page, name):
    return f"window.hopscapeTouch.log.some((e) => e[1] === {json.dumps(name)} && e[2])"


def check_menu_by_touch(page, run, base):
    """The menu's Settings (F1) and Library (F2) by touch, each worked by the
    touch buttons: the game speed changed on F1, the screens closed by Back;
    the touches, replayed by the runner, give the same pictures."""
    page.call("Storage.clearDataForOrigin", origin=base.rstrip("/"), storageTypes="all")
    phone(page, 390, 844)
    page.open(f"{base}index.html?seed={SEED}&touch=1")
    page.wait_pass(10)
    shots = []

    def later(n=8):
        shot = page.eval("hopscapeTest.pass") + n
        page.eval(f"hopscapeTest.capture({shot})")
        shots.append(shot)
        page.wait_pass(shot)

    def menu(entry, label):
        tap(page, "#touch-menu-button")
        page.wait_for("document.getElementById('touch-menu').open", "the touch menu")
        tap(page, f"#touch-menu button[data-key='{entry}']")
        page.wait_for(logged(page, entry), f"the menu's {entry}")
        page.wait_for(f"document.querySelector('#touch-buttons [data-role=pause]').textContent === '{label}'",
                      f"the buttons of the {entry} screen")
        later()

    fingers = Fingers(page)
    menu("F1", "Back")
    up = centre(page, "#touch-dpad", dy=-0.4)
    right = centre(page, "#touch-dpad", dx=0.4)
    for at in (up, up, up, right):  # Up past the top to the game speed, Right: 90 %
        n = page.eval("hopscapeTest.pass")
        fingers.press(0, at)
        page.wait_pass(n + 3)
        fingers.lift(0)
        page.wait_pass(n + 8)
    later()
    tap(page, "#touch-buttons [data-role=pause]")  # Back
    page.wait_for("document.querySelector('#touch-buttons [data-role=pause]').textContent === 'Pause'",
                  "the settings screen to close")
    later()
    menu("F2", "Back")
    if page.eval("document.querySelector('#touch-buttons [data-role=save]').textContent") != "Forget":
        raise Failure("the library screen's buttons do not offer Forget")
    tap(page, "#touch-buttons [data-role=pause]")
    page.wait_for("document.querySelector('#touch-buttons [data-role=pause]').textContent === 'Pause'",
                  "the library screen to close")
    later()
    comfort = page.read_file("/hopscape/system/comfort.ini") or b""
    if b"speed=90" not in comfort:
        raise Failure(f"the game speed set by touch was not kept: {comfort!r}")

    keys = [(p, NAMED_KEYS[k] if isinstance(k, str) else GAME_KEY_NAMES[k], d)
            for p, k, d in page.eval("window.hopscapeTouch.log")]
    # The page keeps the library, as the desktop does.
    ref, _ = runner(run, "menu-by-touch", keys, max(shots), shots, extra=["--library"])
    for what, shot in zip(("settings opened", "game speed 90 %", "settings closed", "library opened",
                           "library closed"), shots):
        run.same_picture(f"by touch: {what}", page.frame(shot), f"{ref}/{shot}.png")
    print("ok: by touch the menu opens the settings and the library, which work by touch")
    page.call("Emulation.setTouchEmulationEnabled", enabled=False)
    page.call("Emulation.clearDeviceMetricsOverride")


# The page's standing parts: none may overlap another, leave the screen or
# cut its text.
PARTS = ["header button", "header .button", "#status", "#touch-menu-button", "#canvas", "#touch-dpad",
         "#touch-buttons button", "#music-off", "#not-kept", "#keys", "#touch-keys", "#hint"]
BOXES = """((selectors) => {
    const out = [];
    for (const sel of selectors) {
        for (const el of document.querySelectorAll(sel)) {
            if (!el.checkVisibility({ checkVisibilityCSS: true }) || !el.textContent.trim() && el.id !== 'canvas'
                && el.id !== 'touch-dpad') continue;
            const r = el.getBoundingClientRect();
            if (r.width === 0 || r.height === 0) continue;
            const cut = el.id !== 'canvas' && (el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1);
            out.push({ name: el.id || sel, box: [r.left, r.top, r.right, r.bottom], cut,
                       text: el.id === 'canvas' ? '' : el.textContent.trim() });
        }
    }
    return out;
})"""


def check_boxes(what, parts, width, height):
    """Each part (BOXES's answer) within the screen, fitting its text, and
    overlapping no other."""
    for p in parts:
        x0, y0, x1, y1 = p["box"]
        if x0 < -0.5 or y0 < -0.5 or x1 > width + 0.5 or y1 > height + 0.5:
            raise Failure(f"{what}: {p['name']} at {p['box']} leaves the screen")
        if p["cut"]:
            raise Failure(f"{what}: {p['name']} does not fit its text {p['text']!r}")
    for i, a in enumerate(parts):
        for b in parts[i + 1:]:
            w = min(a["box"][2], b["box"][2]) - max(a["box"][0], b["box"][0])
            h = min(a["box"][3], b["box"][3]) - max(a["box"][1], b["box"][1])
            if w > 0.5 and h > 0.5:
                raise Failure(f"{what}: {a['name']} {a['box']} and {b['name']} {b['box']} overlap")


def check_layout(t, lang, accept):
    page, work, base = t.page, t.work, t.base
    agent = page.eval("navigator.userAgent")
    page.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage=accept)
    try:
        phone(page, *SIZES[0])
        page.open(f"{base}index.html?seed={SEED}&touch=1")
        page.wait_pass(5)
        # The longest lines the page may show, all at once.
        page.eval("""(() => {
            const t = window.hopscapeTexts.t;
            document.getElementById('status').textContent = t('notSameSite', '/a/rather/long/address/of/a/game.agm');
            const m = document.getElementById('music-off');
            m.textContent = t('musicOff', 'TimGM6mb.sf2: 404 Not Found');
            m.hidden = false;
            const k = document.getElementById('not-kept');
            k.textContent = t('notKept', 'Hopscape Sample.sav', 'QuotaExceededError');
            k.hidden = false;
        })()""")
        for width, height in SIZES:
            what = f"{lang} {width}x{height}"
            phone(page, width, height)
            page.wait_for(f"innerWidth === {width} && innerHeight === {height}", f"the {what} screen")
            page.eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")
            parts = page.eval(f"{BOXES}({json.dumps(PARTS)})")
            check_boxes(what, parts, width, height)
            names = [p["name"] for p in parts]
            for must in ("canvas", "touch-dpad", "touch-menu-button", "music-off", "not-kept"):
                if must not in names:
                    raise Failure(f"{what}: {must} is not shown ({names})")
            if "keys" in names:
                raise Failure(f"{what}: the key legend shows on a screen without a keyboard")
            canvas = next(p["box"] for p in parts if p["name"] == "canvas")
            if width > height and canvas[3] - canvas[1] < 0.9 * height:
                raise Failure(f"{what}: the picture is {canvas[3] - canvas[1]:.0f} of {height} pixels high")
            labels = [p["text"] for p in parts if p["name"] == "#touch-buttons button"]
            if lang == "ja" and set(labels) & {"Save", "Pause", "Jump"}:
                raise Failure(f"{what}: English labels on a Japanese page: {labels}")
            shot = page.call("Page.captureScreenshot", format="png")
            with open(os.path.join(work, f"layout-{lang}-{width}x{height}.png"), "wb") as f:
                f.write(base64.b64decode(shot["data"]))
        # The chooser from the menu, in the page's language, with nothing to drop.
        phone(page, *SIZES[0])
        page.wait_for(f"innerWidth === {SIZES[0][0]} && innerHeight === {SIZES[0][1]}", "the phone's screen")
        page.eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")
        tap(page, "#touch-menu-button")
        page.wait_for("document.getElementById('touch-menu').open", "the touch menu")
        menu = page.eval("(() => { const r = document.getElementById('touch-menu').getBoundingClientRect();"
                         " return [r.left, r.top, r.right, r.bottom]; })()")
        if menu[0] < 0 or menu[1] < 0 or menu[2] > SIZES[0][0] or menu[3] > SIZES[0][1]:
            raise Failure(f"{lang}: the touch menu at {menu} leaves the screen")
        tap(page, "#touch-menu button[data-for='open-game']")
        page.wait_for("document.getElementById('chooser').open", "the file chooser")
        said = page.eval("document.getElementById('chooser').innerText")
        for wrong in ("(Hopscape (*.agm))", "drop", "ドロップ", "Folder", "フォルダー"):
            if wrong in said:
                raise Failure(f"{lang}: the chooser on a phone says {wrong!r}: {said!r}")
        if lang == "ja" and ("Choose" in said or "Cancel" in said):
            raise Failure(f"the Japanese chooser says {said!r}")
        page.eval("document.getElementById('chooser-cancel').click()")
        print(f"ok: {lang}: nothing overlaps or leaves the screen at {[f'{w}x{h}' for w, h in SIZES]}; "
              f"labels {labels}")
    finally:
        page.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage="en-US")
        page.call("Emulation.setTouchEmulationEnabled", enabled=False)
        page.call("Emulation.clearDeviceMetricsOverride")


def all_checks(t):
    check_keyboard(t.page, t.run, t.base)
    check_menu_by_touch(t.page, t.run, t.base)
    check_layout(t, "en", "en-US,en")
    check_layout(t, "ja", "ja-JP,ja")


def main():
    return web_test_main(__doc__, "hopscape-web-reach.", all_checks)


if __name__ == "__main__":
    sys.exit(main())
