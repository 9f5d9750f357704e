#!/usr/bin/python3
"""Beside the page's picture: a watched run's place with the viewer's
buttons, and the keys held ("Show keys" on F1).

A run given by ?replay= is driven by the buttons alone, tapped on a phone:
pause holds the pass, one pass steps exactly one, five seconds forward and
back land where the run is at that pass (the canvas equals the runner's
picture there), the speeds show, and stop ends the run with its game open.
On a screen with a keyboard the legend names the viewer's keys while a run
is watched. With Show keys on, the keys held are shown beside the picture,
never in it (the canvas equals the runner's picture with the same keys),
and a watched run shows its own keys there. At four phone sizes, in English
and Japanese, the viewer's row fits the screen and overlaps nothing.

Usage: beside_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR
Exits 77 (skipped) when chromium or python3-websocket is missing.
"""
import base64
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import Failure, key_plan, web_test_main  # noqa: E402
from reach_test import BOXES, PARTS, SIZES, check_boxes, phone, tap  # noqa: E402
from watch_test import serve_clear  # noqa: E402

RUN = "runs/sample/clear.hopscape-replay"


def shown(page):
    """The viewer's latest place as the page was told it."""
    return page.eval("hopscapeTest.viewer.length ? hopscapeTest.viewer[hopscapeTest.viewer.length - 1] : null")


def wait_place(page, condition, what):
    page.wait_for(f"(() => {{ const v = hopscapeTest.viewer[hopscapeTest.viewer.length - 1];"
                  f" return !!v && ({condition}); }})()", what)
    return shown(page)


def canvas(page):
    """The canvas as it shows now: RGB bytes."""
    b64 = page.eval("""(() => {
        const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 224, 224).data;
        let s = '';
        for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i+1], d[i+2]);
        return btoa(s);
    })()""")
    return base64.b64decode(b64)


def runner_pictures(t, passes):
    """The runner's pictures of the run at `passes` (the run's own passes)."""
    d = t.run.sim_dir("runner-viewer")
    run = os.path.join(t.root, RUN)
    args = [t.run.sim, "--program-dir", d, "--replay", run]
    for p in passes:
        args += ["--screenshot", f"{p}={d}/{p}.png"]
    subprocess.run(args, check=True, env=t.run.env, capture_output=True, cwd=os.path.dirname(run))
    return d


def check_viewer_by_touch(t):
    page = t.page
    phone(page, 390, 844)
    page.open(f"{t.base}index.html?touch=1&replay={RUN}",
              until=("typeof hopscapeTest === 'object' && hopscapeTest.viewer.some((v) => v.on && v.at >= 40)",
                     "the run watched past pass 40"))
    if not page.eval("document.body.classList.contains('watching') && !document.getElementById('viewer').hidden"):
        raise Failure("no viewer beside the picture while the run is watched")
    if page.eval("getComputedStyle(document.getElementById('touch-dpad')).display") != "none":
        raise Failure("the d-pad shows while a run is watched")
    # The buttons are within the screen and big enough for a thumb.
    boxes = page.eval("""[...document.querySelectorAll('#viewer-buttons button')].map((b) => {
        const r = b.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })""")
    if len(boxes) != 8 or any(l < 0 or tp < 0 or r > 390 or b > 844 or r - l < 44 or b - tp < 44
                              for l, tp, r, b in boxes):
        raise Failure(f"the viewer's buttons are not all on the screen at thumb size: {boxes}")
    if page.eval("getComputedStyle(document.getElementById('viewer-keys')).display") != "none":
        raise Failure("the keyboard's viewer legend shows on a touch screen that has no keyboard")

    total = shown(page)["total"]
    tap(page, '#viewer-buttons [data-key="Space"]')
    paused = wait_place(page, "v.paused", "the run paused by its button")
    at = paused["at"]
    page.wait_pass(page.eval("hopscapeTest.pass") + 20)
    if shown(page)["at"] != at:
        raise Failure(f"the paused run moved on from pass {at} to {shown(page)['at']}")
    if str(at) not in page.eval("document.getElementById('viewer-line').textContent"):
        raise Failure("the pass is not shown beside the picture")
    tap(page, '#viewer-buttons [data-key="."]')
    wait_place(page, f"v.at === {at + 1} && v.paused", f"one pass on, at {at + 1}")
    print(f"ok: paused at pass {at} of {total}, held there, one pass on by touch")

    forward = at + 1 + 200
    tap(page, '#viewer-buttons [data-key="Right"]')
    wait_place(page, f"v.at === {forward} && v.paused", f"5 s forward, at {forward}")
    tap(page, '#viewer-buttons [data-key="Right"]')
    wait_place(page, f"v.at === {forward + 200} && v.paused", f"5 s further, at {forward + 200}")
    first = canvas(page)
    tap(page, '#viewer-buttons [data-key="Left"]')
    wait_place(page, f"v.at === {forward} && v.paused", f"5 s back, at {forward}")
    page.wait_pass(page.eval("hopscapeTest.pass") + 2)
    back = canvas(page)
    ref = runner_pictures(t, [forward, forward + 200])
    t.run.same_picture(f"the run after 5 s back, at pass {forward}", back, f"{ref}/{forward}.png")
    t.run.same_picture(f"the run after 10 s forward, at pass {forward + 200}", first,
                       f"{ref}/{forward + 200}.png")

    for key, mark in (("Up", "×2"), ("Up", "×4"), ("Down", "×2"), ("Down", "×1"), ("Down", "×½")):
        tap(page, f'#viewer-buttons [data-key="{key}"]')
        wait_place(page, f"v.line.includes({json.dumps(mark)}) || ({json.dumps(mark)} === '×1' && !v.line.includes('×'))",
                   f"the speed {mark} shown")
    print("ok: the speeds ×2, ×4 and back to ×½ shown beside the picture")

    tap(page, '#viewer-buttons [data-key="Escape"]')
    wait_place(page, "!v.on", "the run stopped by its button")
    page.wait_for("!document.body.classList.contains('watching') && document.getElementById('beside').hidden",
                  "the viewer gone once the run stopped")
    page.wait_pass(page.eval("hopscapeTest.pass") + 10)
    if page.eval("getComputedStyle(document.getElementById('touch-dpad')).display") == "none":
        raise Failure("the d-pad did not come back after the run")
    print("ok: stopped by touch; the game's controls are back")


def check_legend(t):
    page = t.page
    page.call("Emulation.clearDeviceMetricsOverride")
    page.call("Emulation.setTouchEmulationEnabled", enabled=False)
    page.open(f"{t.base}index.html?touch=0&replay={RUN}",
              until=("typeof hopscapeTest === 'object' && hopscapeTest.viewer.some((v) => v.on && v.at >= 10)",
                     "the run watched"))
    legend = page.eval("""(() => { const v = document.getElementById('viewer-keys');
        return getComputedStyle(v).display !== 'none' ? v.textContent : null; })()""")
    if not legend or "Space" not in legend or "Home" not in legend:
        raise Failure(f"the legend does not name the viewer's keys while a run is watched: {legend!r}")
    if page.eval("getComputedStyle(document.getElementById('keys')).display") != "none":
        raise Failure("the game's key legend shows while a run is watched")
    # Show keys, turned on in play, shows the run's keys while it is watched.
    page.wait_for("!document.getElementById('keys-held').hidden && "
                  "document.querySelector('#keys-held .right.on') !== null",
                  "the run's Right shown held beside the picture")
    # A click on a button presses its key; the keys stay the game's.
    page.eval("document.querySelector('#viewer-buttons [data-key=\"Space\"]').click()")
    wait_place(page, "v.paused", "the run paused by a click")
    print("ok: the legend names the viewer's keys; the run's keys shown; a click pauses")


# F1, four rows up from the first (Show keys), Right turns it on, Escape; then Right held.
SHOW_KEYS = key_plan((40, "F1"), (46, "Up"), (50, "Up"), (54, "Up"), (58, "Up"), (62, "Right"),
                     (70, "Escape")) + [(90, "Right", True), (110, "Right", False)]


def check_show_keys(t):
    page = t.page
    page.open(f"{t.base}index.html?touch=0&game=runs/sample/sample.agm", capture=[100],
              keys=SHOW_KEYS)
    page.wait_for("document.querySelector('#keys-held .right.on') !== null", "Right shown held beside the picture")
    held = page.eval("[...document.querySelectorAll('#keys-held .key.on')].map((k) => k.classList[1])")
    if held != ["right"]:
        raise Failure(f"the keys shown held are {held}, not Right alone")
    page.wait_for("document.querySelector('#keys-held .key.on') === null", "Right let go")
    ref = t.run.reference("show-keys", SHOW_KEYS, [100])
    t.run.same_picture("the picture with Show keys on: the game's own", page.frame(100), f"{ref}/100.png")
    print("ok: Show keys: the keys held beside the picture, the picture the game's")


VIEWER_PARTS = PARTS + ["#viewer-line", "#viewer-buttons button", "#keys-held"]


def check_layout(t, lang, accept):
    """A paused run with the keys shown, at each phone size: the viewer's
    row and buttons are on the screen, fit their texts and overlap nothing."""
    page = t.page
    agent = page.eval("navigator.userAgent")
    page.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage=accept)
    try:
        phone(page, *SIZES[0])
        page.open(f"{t.base}index.html?touch=1&replay={RUN}",
                  until=("typeof hopscapeTest === 'object' && hopscapeTest.viewer.some((v) => v.on && v.at >= 10)",
                         "the run watched"))
        tap(page, '#viewer-buttons [data-key="Space"]')
        wait_place(page, "v.paused", "the run paused")
        for width, height in SIZES:
            what = f"{lang} {width}x{height}"
            phone(page, width, height)
            page.wait_for(f"innerWidth === {width} && innerHeight === {height}", f"the {what} screen")
            page.eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")
            parts = page.eval(f"{BOXES}({json.dumps(VIEWER_PARTS)})")
            names = [p["name"] for p in parts]
            for must in ("canvas", "viewer-line", "keys-held"):
                if must not in names:
                    raise Failure(f"{what}: {must} is not shown ({names})")
            if names.count("#viewer-buttons button") != 8:
                raise Failure(f"{what}: not every viewer button shows ({names})")
            check_boxes(what, parts, width, height)
        line = page.eval("document.getElementById('viewer-line').textContent")
        if lang == "ja" and "一時停止" not in line:
            raise Failure(f"the Japanese page's viewer says {line!r}")
        print(f"ok: {lang}: the viewer's row fits at {[f'{w}x{h}' for w, h in SIZES]} ({line})")
    finally:
        page.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage="en-US")
        page.call("Emulation.setTouchEmulationEnabled", enabled=False)
        page.call("Emulation.clearDeviceMetricsOverride")


def checks(t):
    check_viewer_by_touch(t)
    check_show_keys(t)
    check_legend(t)
    check_layout(t, "en", "en-US,en")
    check_layout(t, "ja", "ja-JP,ja")


def main():
    site, sim, source = (os.path.abspath(a) for a in sys.argv[1:4]) if len(sys.argv) == 4 else ("", "", "")
    return web_test_main(__doc__, "hopscape-web-beside.", checks,
                         serve=lambda s, w: serve_clear(s, w, sim, source)[0])


if __name__ == "__main__":
    sys.exit(main())
