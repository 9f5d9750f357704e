#!/usr/bin/python3
"""Music and touch in the browser version, in headless Chromium, checked
against the headless runner: the media log of a round and the music heard
(or not) with the options' BGM on and off; a phone's viewport in portrait and
landscape, a round played by touch events only.

Usage: media_touch_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR
Exits 77 (skipped) when chromium or python3-websocket is missing.
HOPSCAPE_WEB_KEEP=1 keeps the work folder (with the phone screenshots) after
a passing run too.
"""
import base64
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import SEED, Failure, key_plan, web_test_main  # noqa: E402

# The game keys the page's touch controls press, by number, as the runner's
# key script names the keys bound to them by default.
GAME_KEY_NAMES = ["SPACE", "X", "LEFT", "RIGHT", "DOWN", "UP", "Q", "R"]

# A sample bigger than any rounding noise; the synthesizer's silence is exact.
HEARD = 0.01
SILENT = 1e-6


def open_plan(page, url, plan):
    """Page.open with a fuller test plan (the media log kept)."""
    script = page.call("Page.addScriptToEvaluateOnNewDocument",
                       source=f"window.hopscapeTestPlan = {json.dumps(plan)};")
    page.call("Page.navigate", url=url)
    page.wait_for("typeof window.hopscapeTest === 'object' && hopscapeTest.pass > 0", "the first pass")
    page.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])


def runner(run, name, keys, frames, shots=(), extra=()):
    """The headless runner's media log (lines) and pictures (<dir>/<pass>.png);
    extra: further options."""
    d = run.sim_dir(name)
    with open(os.path.join(d, "keys.txt"), "w") as f:
        for pass_, key, down in keys:
            f.write(f"{pass_} {'down' if down else 'up'} {key}\n")
    args = [run.sim, "--program-dir", d, "--command-line", run.game, "--seed", SEED,
            "--input", os.path.join(d, "keys.txt"), "--frames", str(frames),
            "--media-log", os.path.join(d, "media.txt"), *extra]
    for p in shots:
        args += ["--screenshot", f"{p}={d}/{p}.png"]
    subprocess.run(args, check=True)
    # The page's files sit at fixed places in its own file system.
    text = open(os.path.join(d, "media.txt"), encoding="utf-8").read()
    text = text.replace(os.path.join(d, "system") + "/", "/hopscape/system/")
    text = text.replace(os.path.join(run.source, "games/sample") + "/", "/hopscape/games/sample/")
    return d, text.splitlines()


def same_media_log(page, expected, upto, what):
    page.wait_pass(upto + 1)
    got = [f"{p}\t{c}" for p, c in page.eval("hopscapeTest.media") if p <= upto]
    if got != expected:
        for i, (a, b) in enumerate(zip(got, expected)):
            if a != b:
                raise Failure(f"{what}: media log line {i + 1} is {a!r}, the runner's {b!r}")
        raise Failure(f"{what}: the page sent {len(got)} media requests, the runner {len(expected)}")
    print(f"ok: {what}: the media log equals the runner's ({len(got)} requests)")


def gesture(page):
    """A click on the page outside the game's picture: the browser's gesture for sound."""
    r = page.eval("(() => { const b = document.getElementById('hint').getBoundingClientRect();"
                  " return [b.left + b.width / 2, b.top + b.height / 2]; })()")
    for kind in ("mousePressed", "mouseReleased"):
        page.call("Input.dispatchMouseEvent", type=kind, x=r[0], y=r[1], button="left", clickCount=1)


def loudest(page, seconds):
    """The largest sample of the synthesizer's output over a few seconds."""
    page.wait_for("window.hopscapeMusic.started !== null", "the synthesizer to be asked for")
    page.eval("window.hopscapeMusic.started")
    failed = page.eval("window.hopscapeMusic.failed")
    if failed or not page.eval("window.hopscapeMusic.ready"):
        raise Failure(f"the synthesizer did not start: {failed!r}")
    return page.eval(f"""new Promise((resolve) => {{
        const m = window.hopscapeMusic;
        const a = m.context.createAnalyser();
        a.fftSize = 2048;
        m.node.connect(a);
        const buf = new Float32Array(a.fftSize);
        let peak = 0;
        const end = performance.now() + {seconds * 1000};
        const look = () => {{
            a.getFloatTimeDomainData(buf);
            for (const v of buf) peak = Math.max(peak, Math.abs(v));
            if (performance.now() < end) setTimeout(look, 20);
            else {{ m.node.disconnect(a); resolve(peak); }}
        }};
        look();
    }})""")


def check_music(page, run, base):
    url = f"{base}index.html?seed={SEED}"
    # BGM on (the default): a round started, the player running.
    keys = key_plan((20, "SPACE")) + [(40, "RIGHT", True), (70, "RIGHT", False)]
    _, expected = runner(run, "music-on", keys, 200)
    if not any("play BGM_Game" in line for line in expected):
        raise Failure("the runner's round played no music: the check below would prove nothing")
    open_plan(page, url, {"keys": keys, "media": True})
    page.wait_pass(15)
    early = page.eval("performance.getEntriesByType('resource').map((e) => e.name)"
                      ".filter((n) => /TimGM6mb|fluidsynth|js-synthesizer/.test(n))")
    if early:
        raise Failure(f"the synthesizer was fetched before any gesture: {early}")
    gesture(page)
    page.wait_pass(60)
    peak = loudest(page, 2)
    if peak < HEARD:
        raise Failure(f"the music is silent in a round with BGM on (peak {peak})")
    print(f"ok: music heard in a round with BGM on (peak {peak:.3f})")
    same_media_log(page, expected, 200, "BGM on")
    if not page.eval("document.getElementById('music-off').hidden"):
        raise Failure("the page says music is off while it plays")

    # BGM switched off on the options screen, then a round: no music.
    page.call("Storage.clearDataForOrigin", origin=base.rstrip("/"), storageTypes="all")
    keys = key_plan((20, "DOWN"), (30, "DOWN"), (55, "SPACE"), (90, "DOWN"), (110, "SPACE"),
                    (140, "DOWN"), (160, "SPACE"), (175, "UP"), (185, "UP"), (200, "SPACE")) + \
        [(220, "RIGHT", True), (260, "RIGHT", False)]
    _, expected = runner(run, "music-off", keys, 300)
    if any("play BGM_Game" in line for line in expected):
        raise Failure("the runner played music with BGM off: the key plan missed the switch")
    if not any("SFX_Accept" in line and line.startswith("202\t") for line in expected):
        raise Failure("the runner's round did not start at pass 202: the key plan is off")
    open_plan(page, url, {"keys": keys, "media": True})
    gesture(page)
    page.wait_pass(230)
    peak = loudest(page, 2)
    if peak > SILENT:
        raise Failure(f"music is heard with BGM off (peak {peak})")
    print("ok: silence in a round with BGM off")
    same_media_log(page, expected, 300, "BGM off")


def check_music_off_line(page, base):
    """Without its soundfont the synthesizer cannot start: the page says so."""
    page.call("Storage.clearDataForOrigin", origin=base.rstrip("/"), storageTypes="all")
    paused = []
    plain = page._event

    def grab(msg):  # the soundfont's request, held by the browser until answered
        if msg.get("method") == "Fetch.requestPaused":
            paused.append(msg["params"]["requestId"])
        else:
            plain(msg)
    page._event = grab
    # The page's own interception sees no request that its service worker
    # answers: go past the worker for this case.
    page.call("Network.enable")
    page.call("Network.setBypassServiceWorker", bypass=True)
    page.call("Fetch.enable", patterns=[{"urlPattern": "*TimGM6mb.sf3"}])
    try:
        open_plan(page, f"{base}index.html?seed={SEED}", {})
        gesture(page)
        page.wait_for("window.hopscapeMusic.started !== null", "the synthesizer to be asked for")
        end = time.monotonic() + 30
        while not paused and time.monotonic() < end:
            page.eval("0")
            time.sleep(0.05)
        if not paused:
            raise Failure("the page never asked for the soundfont")
        page.call("Fetch.failRequest", requestId=paused[0], errorReason="ConnectionRefused")
        page.wait_for("window.hopscapeMusic.failed !== ''", "the synthesizer to give up")
    finally:
        page.call("Fetch.disable")
        page.call("Network.setBypassServiceWorker", bypass=False)
        page._event = plain
    line = page.eval("(() => { const e = document.getElementById('music-off');"
                     " return e.hidden ? '' : e.textContent; })()")
    if not line.startswith("Music is off"):
        raise Failure(f"a synthesizer that cannot start is not shown: {line!r}")
    page.wait_pass(page.eval("hopscapeTest.pass") + 20)  # the game plays on
    # The refused download is the one console error this case causes.
    page.errors = [e for e in page.errors if "TimGM6mb.sf3" not in e and "ERR_CONNECTION_REFUSED" not in e]
    print(f"ok: a synthesizer that cannot start: {line!r}")


class Fingers:
    """Touch points on the page, sent as the browser's touch events."""

    def __init__(self, page):
        self.page = page
        self.down = {}  # id -> (x, y)

    def _send(self, kind, fingers=None):
        # Start and move name every finger on the screen, end only the lifted one.
        points = [{"x": x, "y": y, "id": i, "radiusX": 8, "radiusY": 8, "force": 1}
                  for i, (x, y) in (fingers or self.down).items()]
        self.page.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def press(self, finger, at):
        self.down[finger] = at
        self._send("touchStart")

    def move(self, finger, at):
        self.down[finger] = at
        self._send("touchMove")

    def lift(self, finger):
        self._send("touchEnd", {finger: self.down.pop(finger)})


def centre(page, selector, dx=0.0, dy=0.0):
    """A point of an element: its centre moved by fractions of its size."""
    return tuple(page.eval(f"""(() => {{
        const r = document.querySelector({json.dumps(selector)}).getBoundingClientRect();
        return [r.left + r.width * (0.5 + {dx}), r.top + r.height * (0.5 + {dy})];
    }})()"""))


def check_phone(page, run, base, work, width, height):
    what = f"phone {width}x{height}"
    page.call("Storage.clearDataForOrigin", origin=base.rstrip("/"), storageTypes="all")
    page.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
              deviceScaleFactor=3, mobile=True)
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    # Title, started, running right, jumping while running, sliding left, paused, after.
    shots = [15, 30, 50, 62, 70, 95, 135, 170]
    open_plan(page, f"{base}index.html?seed={SEED}", {"capture": shots, "media": True})
    page.wait_pass(12)
    if not page.eval("window.hopscapeTouch.enabled && !!document.getElementById('touch-controls')"):
        raise Failure(f"{what}: no touch controls on a touch screen")
    canvas = page.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                       " return [r.left, r.top, r.width, r.height]; })()")
    if width < height and canvas[2] < 0.9 * width:
        raise Failure(f"{what}: the picture spans {canvas[2]:.0f} of {width} CSS pixels")
    if width > height and canvas[3] < 0.9 * height:
        raise Failure(f"{what}: the picture is {canvas[3]:.0f} of {height} CSS pixels high")
    for sel in ("#touch-dpad", "#touch-buttons .jump"):
        r = page.eval(f"(() => {{ const r = document.querySelector('{sel}').getBoundingClientRect();"
                      " return [r.left, r.top, r.right, r.bottom]; })()")
        overlap = min(r[2], canvas[0] + canvas[2]) > max(r[0], canvas[0]) and \
            min(r[3], canvas[1] + canvas[3]) > max(r[1], canvas[1])
        if overlap or r[0] < 0 or r[1] < 0 or r[2] > width or r[3] > height:
            raise Failure(f"{what}: {sel} at {r} covers the picture or leaves the screen")
    print(f"ok: {what}: picture {canvas[2]:.0f}x{canvas[3]:.0f}, controls beside it")

    fingers = Fingers(page)
    jump, pad = centre(page, "#touch-buttons .jump"), centre(page, "#touch-dpad")
    right, left = centre(page, "#touch-dpad", dx=0.4), centre(page, "#touch-dpad", dx=-0.4)

    def at_pass(n):
        page.wait_pass(n)

    at_pass(20)
    fingers.press(0, jump)          # "Start" on the title
    at_pass(24)
    fingers.lift(0)
    # That first touch let sound play: the synthesizer's audio is made and running.
    page.wait_for("!!window.hopscapeMusic.context && hopscapeMusic.context.state === 'running'",
                  "the first touch to let sound play")
    at_pass(40)
    fingers.press(1, right)         # run right...
    at_pass(55)
    fingers.press(2, jump)          # ...and jump while running
    at_pass(60)
    fingers.lift(2)
    at_pass(75)
    fingers.move(1, pad)            # the thumb in the d-pad's middle: nothing held
    at_pass(80)
    fingers.move(1, left)           # slid on to the left
    at_pass(110)
    fingers.lift(1)
    pause = centre(page, "#touch-buttons button[data-role='pause']")
    at_pass(120)
    fingers.press(3, pause)         # paused...
    at_pass(124)
    fingers.lift(3)
    at_pass(140)
    fingers.press(3, pause)         # ...and on again
    at_pass(144)
    fingers.lift(3)
    at_pass(shots[-1])

    log = page.eval("window.hopscapeTouch.log")
    keys = [(p, GAME_KEY_NAMES[k], d) for p, k, d in log]
    held = set()
    seen = []
    for _, name, d in keys:
        (held.add if d else held.discard)(name)
        seen.append(frozenset(held))
    for want in ({"SPACE"}, {"RIGHT"}, {"RIGHT", "SPACE"}, {"LEFT"}, {"Q"}):
        if frozenset(want) not in seen:
            raise Failure(f"{what}: the touches never held exactly {sorted(want)}: {keys}")
    if held:
        raise Failure(f"{what}: keys still held after every finger was lifted: {sorted(held)}")
    ref, media = runner(run, f"phone-{width}x{height}", keys, shots[-1], shots)
    # The music paused and resumed with the round.
    same_media_log(page, media, shots[-1], what)
    for p in shots:
        run.same_picture(f"{what} pass {p}", page.frame(p), f"{ref}/{p}.png")
    if page.frame(30) == page.frame(95):
        raise Failure(f"{what}: the round did not change between passes 30 and 95")

    shot = page.call("Page.captureScreenshot", format="png")
    path = os.path.join(work, f"phone-{width}x{height}.png")
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["data"]))
    print(f"ok: {what}: a round played by touch only (screenshot {os.path.basename(path)})")
    page.call("Emulation.setTouchEmulationEnabled", enabled=False)
    page.call("Emulation.clearDeviceMetricsOverride")


def all_checks(t):
    check_music(t.page, t.run, t.base)
    check_music_off_line(t.page, t.base)
    for width, height in ((390, 844), (844, 390)):
        check_phone(t.page, t.run, t.base, t.work, width, height)


def main():
    return web_test_main(__doc__, "hopscape-web-media.", all_checks)

if __name__ == "__main__":
    sys.exit(main())
