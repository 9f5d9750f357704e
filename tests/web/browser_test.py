#!/usr/bin/python3
"""The browser version in headless Chromium, driven over the DevTools
protocol, checked against the headless runner's pictures of the same passes.

Usage: browser_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR
Exits 77 (skipped) when chromium or python3-websocket is missing.
HOPSCAPE_WEB_KEEP=1 keeps the work folder after a passing run too.

Keys and pictures are tied to pass numbers through the page's test hook
(window.hopscapeTest), so no check depends on how fast the browser runs.
"""
import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import types
import urllib.parse
import urllib.request

try:
    import websocket  # Debian's python3-websocket
except ImportError:
    print("SKIPPED: python3-websocket is not installed")
    sys.exit(77)

SEED = "7"
PASS_TIMEOUT = 60  # seconds for the page to reach a pass


class Failure(Exception):
    pass


def chromium_path():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Page:
    """One headless Chromium with one page, spoken to over the DevTools protocol."""

    def __init__(self, chromium, profile, log, lang="en-US"):
        self.proc = subprocess.Popen(
            [chromium, "--headless=new", "--no-sandbox", "--disable-gpu",
             "--remote-debugging-port=0", f"--user-data-dir={profile}", "--no-first-run",
             "--no-default-browser-check", "--autoplay-policy=no-user-gesture-required",
             "--window-size=800,700", f"--lang={lang}", "about:blank"],
            stdout=log, stderr=log)
        port_file = os.path.join(profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(port_file) and open(port_file).read().strip():
                break
            if self.proc.poll() is not None:
                raise Failure("chromium ended at start")
            time.sleep(0.1)
        self.port = open(port_file).read().split()[0]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list"))
        self._attach(next(t for t in targets if t["type"] == "page"))

    def _attach(self, target):
        self.target = target["id"]
        self.ws = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=PASS_TIMEOUT)
        self.next_id = 0
        self.errors = []
        for method in ("Runtime.enable", "Log.enable", "Page.enable"):
            self.call(method)
        # The page counts as the active window, as a focused tab does.
        self.call("Emulation.setFocusEmulationEnabled", enabled=True)

    def new_tab(self):
        """Another tab of the same browser (same profile), as a Page."""
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}/json/new?about:blank", method="PUT")
        tab = Page.__new__(Page)
        tab.proc, tab.port = None, self.port
        tab._attach(json.load(urllib.request.urlopen(req)))
        return tab

    def close_tab(self):
        """Closes this tab at once, as its close button does."""
        try:
            self.ws.close()
        except Exception:
            pass
        urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/close/{self.target}").read()

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        if self.proc is None:
            return
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def _event(self, msg):
        method, params = msg.get("method"), msg.get("params", {})
        if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.errors.append("console: " + text)
        elif method == "Runtime.exceptionThrown":
            d = params["exceptionDetails"]
            self.errors.append("exception: " + d.get("exception", {}).get("description", d["text"]))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            entry = params["entry"]
            self.errors.append("log: " + entry["text"] + (f" ({entry['url']})" if entry.get("url") else ""))

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == mine:
                if "error" in msg:
                    raise Failure(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self._event(msg)

    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, awaitPromise=True,
                      returnByValue=True)
        if "exceptionDetails" in r:
            raise Failure(f"{expression}: {r['exceptionDetails']}")
        return r["result"].get("value")

    def wait_for(self, expression, what):
        end = time.monotonic() + PASS_TIMEOUT
        while time.monotonic() < end:
            if self.eval(expression):
                return
            time.sleep(0.05)
        seen = self.eval("document.body ? document.body.innerText.slice(0, 400) : ''")
        raise Failure(f"waited {PASS_TIMEOUT} s for {what}; the page shows: {seen!r}")

    def open(self, url, capture=(), keys=(),
             until=("typeof window.hopscapeTest === 'object' && hopscapeTest.pass > 0",
                    "the first pass"), plan=None):
        """Loads the page with a test plan in place before its scripts run
        (`plan`: further fields of it), and waits `until` (a condition and
        what it waits for) holds."""
        plan = json.dumps({**(plan or {}), "capture": list(capture), "keys": list(keys)})
        script = self.call("Page.addScriptToEvaluateOnNewDocument",
                           source=f"window.hopscapeTestPlan = {plan};")
        self.call("Page.navigate", url=url)
        self.wait_for(*until)
        self.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])

    def wait_pass(self, n):
        self.wait_for(f"hopscapeTest.pass >= {n}", f"pass {n}")

    def frame(self, n):
        """The screen as shown on the canvas after pass n: RGB bytes, 224 x 224."""
        self.wait_pass(n)
        b64 = self.eval(f"""(() => {{
            const f = hopscapeTest.frames.get({n});
            if (!f) return null;
            let s = '';
            for (let i = 0; i < f.length; i += 4) s += String.fromCharCode(f[i], f[i+1], f[i+2]);
            return btoa(s);
        }})()""")
        if b64 is None:
            raise Failure(f"no picture was taken at pass {n}")
        return base64.b64decode(b64)

    def read_file(self, path):
        b64 = self.eval(f"""(() => {{
            const FS = hopscapeTest.module.FS;
            try {{ FS.stat({json.dumps(path)}); }} catch (e) {{ return null; }}
            const d = FS.readFile({json.dumps(path)});
            let s = '';
            for (const c of d) s += String.fromCharCode(c);
            return btoa(s);
        }})()""")
        return None if b64 is None else base64.b64decode(b64)


def png_rgb(path):
    return subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout


def save_rgb(data, path):
    subprocess.run(["convert", "-size", "224x224", "-depth", "8", "rgb:-", path],
                   input=data, check=True)


class Run:
    def __init__(self, site, sim, source, work):
        self.site, self.source, self.work = site, source, work
        # The page speaks the browser's language (English here, see Page)
        # with the program's catalogues; the runner it is compared with runs
        # as a copy with the build's catalogues beside it, in English too.
        self.sim = os.path.join(work, "runner", os.path.basename(sim))
        os.makedirs(os.path.dirname(self.sim))
        shutil.copy2(sim, self.sim)
        locale = os.path.join(os.path.dirname(sim), "locale")
        if os.path.isdir(locale):
            shutil.copytree(locale, os.path.join(work, "runner", "locale"))
        # A writable system folder beside it: the portable layout, which
        # reads the catalogues beside the program.
        os.makedirs(os.path.join(work, "runner", "system"))
        self.env = {**{k: v for k, v in os.environ.items()
                       if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES")},
                    "LANG": "en_US.UTF-8"}
        self.game = os.path.join(source, "games/sample/sample.agm")

    def sim_dir(self, name, save_from=None):
        d = os.path.join(self.work, name)
        os.makedirs(os.path.join(d, "system"))
        for f in os.listdir(os.path.join(self.source, "assets/system")):
            shutil.copy(os.path.join(self.source, "assets/system", f), os.path.join(d, "system"))
        if save_from:
            for f in os.listdir(os.path.join(save_from, "system")):
                if f.endswith(".sav"):
                    shutil.copy(os.path.join(save_from, "system", f), os.path.join(d, "system"))
        return d

    def reference(self, name, keys, passes, game=None, dialog=(), save_from=None, extra=(),
                  events=()):
        """Runs the headless runner; returns its folder. Pictures: <folder>/<pass>.png.
        extra: files copied into its system folder; events: further script
        lines as (pass, text), e.g. (40, "handoff /path/game.agm")."""
        d = self.sim_dir(name, save_from)
        for f in extra:
            shutil.copy(f, os.path.join(d, "system"))
        script = os.path.join(d, "keys.txt")
        lines = [(pass_, f"{'down' if down else 'up'} {key}") for pass_, key, down in keys]
        lines += list(events)
        with open(script, "w") as f:
            for pass_, text in sorted(lines, key=lambda l: l[0]):
                f.write(f"{pass_} {text}\n")
        args = [self.sim, "--program-dir", d, "--command-line", game or self.game,
                "--seed", SEED, "--input", script, "--frames", str(max(passes)),
                "--messages", os.path.join(d, "messages.txt"),
                "--notices", os.path.join(d, "notices.txt")]
        for answer in dialog:
            args += ["--dialog", answer]
        for p in passes:
            args += ["--screenshot", f"{p}={d}/{p}.png"]
        subprocess.run(args, check=True, env=self.env)
        return d

    def same_picture(self, what, real, ref_png):
        expected = png_rgb(ref_png)
        if real != expected:
            tag = what.replace(" ", "-")
            save_rgb(real, os.path.join(self.work, f"{tag}-real.png"))
            differing = sum(1 for i in range(0, len(real), 3) if real[i:i + 3] != expected[i:i + 3])
            raise Failure(f"{what}: the canvas differs from the runner's picture in {differing} "
                          f"pixels ({self.work}/{tag}-real.png vs {ref_png})")
        print(f"ok: {what}")


def key_plan(*taps):
    """(pass, key) taps: down at pass, up two passes later."""
    out = []
    for pass_, key in taps:
        out += [(pass_, key, True), (pass_ + 2, key, False)]
    return out


# ---- The page: games from files, at an address, published; saves and settings
# kept and carried; offline ------------------------------------------------------

def sample_files(source):
    d = os.path.join(source, "games/sample")
    return {f: os.path.join(d, f) for f in os.listdir(d)}


def copy_game(source, dest, name, agm="sample.agm", leave_out=()):
    """A copy of the sample game in dest/name/ whose game file is name.agm."""
    folder = os.path.join(dest, name)
    os.makedirs(folder)
    for f, path in sample_files(source).items():
        if f.endswith(".agm") or f in leave_out:
            continue
        shutil.copy(path, os.path.join(folder, f))
    shutil.copy(os.path.join(source, "games/sample", agm), os.path.join(folder, name + ".agm"))
    return os.path.join(folder, name + ".agm")


def set_files(page, selector, files):
    doc = page.call("DOM.getDocument")
    node = page.call("DOM.querySelector", nodeId=doc["root"]["nodeId"], selector=selector)
    page.call("DOM.setFileInputFiles", nodeId=node["nodeId"], files=files)


def fresh(page, base):
    """A profile with nothing kept: no storage, no service worker."""
    page.call("Storage.clearDataForOrigin", origin=base.rstrip("/"), storageTypes="all")
    # The HTTP cache too: a file replaced within the second it was fetched in
    # would otherwise be answered "not modified" and read stale.
    page.call("Network.clearBrowserCache")


def open_until_message(page, url, capture=()):
    """Loads the page and waits for its first message box, which may come
    before the first pass (a game that fails at the start)."""
    page.open(url, capture, until=(
        "typeof hopscapeTest === 'object' && hopscapeTest.messages.length > 0", "a message box"))


def system_state(page):
    """Every file of the system folder outside games/ (the library's as
    library/NAME), name -> base64."""
    return page.eval("""(() => {
        const FS = hopscapeTest.module.FS, out = {};
        for (const [dir, prefix] of [['/hopscape/system', ''], ['/hopscape/system/library', 'library/']]) {
            let names = [];
            try { names = FS.readdir(dir); } catch (e) { continue; }
            for (const n of names) {
                const p = dir + '/' + n;
                if (n === '.' || n === '..' || !FS.isFile(FS.stat(p).mode)) continue;
                let s = '';
                for (const c of FS.readFile(p)) s += String.fromCharCode(c);
                out[prefix + n] = btoa(s);
            }
        }
        return out;
    })()""")


def test_open_ten_times(page, run, url, base):
    """Ten games opened in a row through the page's files chooser: each is
    stored whole before the program opens it, and each opens as the runner
    opens the same game dropped at the same pass."""
    games = os.path.join(run.work, "ten")
    paths = [copy_game(run.source, games, f"mygame{i}", "sample_skin.agm" if i % 2 else "sample.agm")
             for i in range(10)]
    fresh(page, base)
    page.open(url)
    page.eval("hopscapeTest.captureAfterDrop = 15")
    for i, agm in enumerate(paths):
        page.eval("document.getElementById('open-game').click()")
        page.wait_for("document.getElementById('chooser').open", "the file chooser")
        folder = os.path.dirname(agm)
        set_files(page, "#chooser-files", [os.path.join(folder, f) for f in sorted(os.listdir(folder))])
        page.wait_for(f"hopscapeTest.drops.length === {i + 1}", f"game {i} to be handed over")
        stored = page.eval(f"""new Promise((resolve) => {{
            const r = indexedDB.open('/hopscape/system');
            r.onsuccess = () => {{
                const all = r.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
                all.onsuccess = () => resolve(all.result.filter(
                    (k) => k.startsWith('/hopscape/system/games/mygame{i}/')).length);
            }};
        }})""")
        if stored != len(os.listdir(folder)):
            raise Failure(f"game {i}: {stored} of its {len(os.listdir(folder))} files were stored "
                          "when the program was told to open it")
        # Its title is on screen before the next game comes.
        page.wait_pass(page.eval(f"hopscapeTest.drops[{i}]") + 15)
    drops = page.eval("hopscapeTest.drops")
    shots = [d + 15 for d in drops]
    page.wait_pass(max(shots))
    if page.eval("hopscapeTest.messages.length"):
        raise Failure(f"messages opening the games: {page.eval('hopscapeTest.messages')}")
    ref = run.reference("ten", [], shots, events=[(d + 1, f"handoff {p}") for d, p in zip(drops, paths)])
    for i, shot in enumerate(shots):
        run.same_picture(f"game {i} of 10 opened from files", page.frame(shot), f"{ref}/{shot}.png")
    if len(set(page.frame(s) for s in shots[:2])) != 2:
        raise Failure("the plain and the skin-look game showed the same title")
    print("ok: 10 games opened from files, 10 loads")


def test_game_at_address(page, run, www, base, other_origin):
    """?game= names a game served beside the page; another site's is refused."""
    beside = copy_game(run.source, www, "beside")
    ref = run.reference("beside", [], [10], game=beside)
    sample_ref = run.reference("sample-title", [], [10])
    cases = [  # (what, ?game= value, the picture expected, refused)
        ("relative", "beside/beside.agm", ref, False),
        ("absolute path", "/beside/beside.agm", ref, False),
        ("full address", f"{base}beside/beside.agm", ref, False),
        ("another site", f"{other_origin}/beside/beside.agm", sample_ref, True),
    ]
    for what, value, ref_dir, refused in cases:
        fresh(page, base)
        url = f"{base}index.html?seed={SEED}&game={urllib.parse.quote(value, safe='')}"
        if refused:
            # Said before the program starts; then the sample plays.
            open_until_message(page, url, capture=[10])
            text = page.eval("hopscapeTest.messages[0].text")
            if value not in text:
                raise Failure(f"{what}: the refusal does not name the address: {text!r}")
            page.eval("document.getElementById('message-ok').click()")
        else:
            page.open(url, capture=[10])
        run.same_picture(f"?game= {what}", page.frame(10), f"{ref_dir}/10.png")
        if not refused and page.eval("hopscapeTest.messages.length"):
            raise Failure(f"{what}: {page.eval('hopscapeTest.messages')}")

    # A list of games beside the page: the page starts with a chooser of them.
    listing = os.path.join(www, "games.json")
    os.unlink(listing)
    with open(listing, "w") as f:
        json.dump([{"title": "The sample", "path": "/hopscape/games/sample/sample.agm"},
                   {"title": "Beside", "path": "beside/beside.agm"}], f)
    try:
        fresh(page, base)
        script = page.call("Page.addScriptToEvaluateOnNewDocument",
                           source="window.hopscapeTestPlan = {capture: [10]};")
        page.call("Page.navigate", url=f"{base}index.html?seed={SEED}")
        page.wait_for("typeof hopscapeTest === 'object' && document.getElementById('games').open",
                      "the list of games")
        page.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])
        titles = page.eval("[...document.querySelectorAll('#games-list button')].map((b) => b.textContent)")
        if titles != ["The sample", "Beside"]:
            raise Failure(f"the list of games shows {titles}")
        page.eval("document.querySelectorAll('#games-list button')[1].click()")
        run.same_picture("a game chosen from games.json", page.frame(10), f"{ref}/10.png")
    finally:
        # Written anew: a file older than the list the browser holds would
        # be answered "not modified".
        os.unlink(listing)
        shutil.copy(os.path.join(run.site, "games.json"), listing)


def test_missing_files(page, run, www, base):
    """A file the game names that the server lacks, or whose name would leave
    the game's folder, is not there: the loader's message names it."""
    copy_game(run.source, www, "missing", leave_out=("tiles.png",))
    escape = copy_game(run.source, www, "escape", leave_out=("tiles.png",))
    text = open(os.path.join(run.source, "games/sample/sample.agm"), "rb").read()
    with open(escape, "wb") as f:
        f.write(text.replace(b'"tiles.png"', b'"../beside/tiles.png"', 1))
    for name, named in (("missing", "tiles.png"), ("escape", "../beside/tiles.png")):
        fresh(page, base)
        open_until_message(page, f"{base}index.html?seed={SEED}&game={name}/{name}.agm")
        shown = page.eval("hopscapeTest.messages[0]")
        expected_path = f"/hopscape/system/games/web/{name}/{named}"
        if expected_path not in shown["text"] or "does not exist" not in shown["text"]:
            raise Failure(f"{name}: the message does not name {expected_path}: {shown}")
        page.eval("document.getElementById('message-ok').click()")
        print(f"ok: {name}: the loader's message ({shown['text']!r})")
    # The server's answer for the missing picture is the one error expected.
    page.errors = [e for e in page.errors if not e.endswith("/missing/tiles.png)")]


def test_published(page, run, chromium, source, sim):
    """A folder written by publish-web.sh, served alone, plays its game."""
    out = os.path.join(run.work, "published")
    game = os.path.join(source, "games/sample/sample_skin.agm")
    subprocess.run(["bash", os.path.join(source, "scripts/publish-web.sh"), game, out],
                   check=True, env={**os.environ, "HOPSCAPE_SITE": run.site, "HOPSCAPE_SIM": sim})
    own = sorted(os.listdir(os.path.join(out, "sample_skin")))
    named = subprocess.run([sim, "--named-files", game], check=True, capture_output=True,
                           text=True).stdout.split()
    if own != sorted(named + ["sample_skin.agm"]):
        raise Failure(f"the published game folder holds {own}")
    page_html = open(os.path.join(out, "index.html"), encoding="utf-8").read()
    if "studio" in page_html or any(f.startswith("studio") for f in os.listdir(out)):
        raise Failure("the published folder holds or links the studio, not asked for")
    for tag in ('property="og:title" content="Hopscape Sample"', 'property="og:image"',
                'name="hopscape-game" content="sample_skin/sample_skin.agm"'):
        if tag not in page_html:
            raise Failure(f"the published page lacks {tag}")
    ref = run.reference("published", [], [10], game=game)
    if png_rgb(os.path.join(out, "preview.png")) != png_rgb(f"{ref}/10.png"):
        raise Failure("the preview picture is not the game's title screen")
    # Its data: no sample, and a font that has the game's own texts.
    sys.path.insert(0, os.path.join(source, "tools"))
    import web_data
    packed = dict(web_data.read_pack(os.path.join(out, "hopscape.data")))
    if any(n.startswith("/hopscape/games/sample/") for n in packed):
        raise Failure("the published page's data holds the sample game")
    first = web_data.font_chars(packed[web_data.FirstFont])
    title_chars = set(web_data.text_of(open(game, "rb").read()))
    if not all(ord(c) in first for c in title_chars if c.isprintable()):
        raise Failure("the published page's first font lacks some of the game's characters")
    server = subprocess.Popen([sys.executable, os.path.join(source, "scripts/web-serve.py"), out],
                              stdout=subprocess.PIPE, text=True)
    try:
        base = server.stdout.readline().strip()
        script = page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_PROGRESS)
        page.open(f"{base}?seed={SEED}", capture=[10])
        page.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])
        run.same_picture("published folder plays its game", page.frame(10), f"{ref}/10.png")
        # Each of the game's files fetched once, from the start (the page's
        # preload), and nothing of the whole font.
        fetched = page.eval("performance.getEntriesByType('resource').map((e) => e.name)")
        for name in named + ["sample_skin.agm"]:
            times = sum(1 for u in fetched if u == f"{base}sample_skin/{name}")
            if times != 1:
                raise Failure(f"the published page fetched sample_skin/{name} {times} times")
        if any("VL-PGothic-Regular" in u for u in fetched):
            raise Failure("the whole font was fetched for the published game's first picture")
        shown = page.eval("window.hopscapeProgressSeen")
        if not shown or max(shown) > 1 or shown != sorted(shown):
            raise Failure(f"the progress bar showed {shown}")
        print(f"ok: the published page fetched each file once; its progress rose to {max(shown)}")
    finally:
        server.terminate()
        server.wait()


# Keeps every value the progress bar shows (window.hopscapeProgressSeen).
WATCH_PROGRESS = """window.hopscapeProgressSeen = [];
new MutationObserver((changes) => {
  for (const c of changes) {
    if (c.target.id === 'progress' && c.target.hasAttribute('value')) {
      window.hopscapeProgressSeen.push(Number(c.target.getAttribute('value')));
    }
  }
}).observe(document, { subtree: true, attributes: true, attributeFilter: ['value'] });"""


def test_whole_font(page, run, www, base):
    """A text with a character the page's first font lacks waits for the
    whole font, which is fetched only then (no gesture here): the picture is
    the runner's."""
    game = copy_game(run.source, www, "kanji")
    lines = open(game, encoding="utf-8", newline="").read().split("\r\n")
    lines[0] = '"鬱蒼たる森","A title the first font cannot draw.","tiles.png"'
    lines[lines.index("16") + 1] = "1,0"  # text menus: the title screen shows the title
    with open(game, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(lines))
    ref = run.reference("kanji", [], [10], game=game)
    fresh(page, base)
    page.open(f"{base}index.html?seed={SEED}&game=/hopscape/games/sample/sample.agm", capture=[10])
    fetched = "performance.getEntriesByType('resource').some((e) => /VL-PGothic-Regular/.test(e.name))"
    if page.eval(fetched):
        raise Failure("the whole font was fetched for the sample's title")
    fresh(page, base)
    page.open(f"{base}index.html?seed={SEED}&game=kanji/kanji.agm", capture=[10])
    run.same_picture("a title drawn with the whole font", page.frame(10), f"{ref}/10.png")
    if not page.eval(fetched):
        raise Failure("the title was drawn without the whole font")


def test_settings_kept(page, run, url, base):
    """Music switched off on the options screen stays off after a reload:
    the settings file is the one the runner writes when it ends."""
    keys = key_plan((20, "DOWN"), (30, "DOWN"), (40, "SPACE"), (60, "DOWN"), (70, "SPACE"))
    # The runner writes its settings file as it ends (closed at pass 100).
    ref = run.reference("settings", keys, [90, 110], events=[(100, "close")])
    fresh(page, base)
    page.open(url, capture=[90], keys=keys)
    run.same_picture("music switched off", page.frame(90), f"{ref}/90.png")
    expected = open(f"{ref}/system/config.dat", "rb").read()
    page.wait_for("hopscapeTest.syncs > 0", "the settings to be stored")
    look = key_plan((20, "DOWN"), (30, "DOWN"), (40, "SPACE"))
    ref2 = run.reference("settings-after", look, [60], extra=[f"{ref}/system/config.dat"])
    page.open(url, capture=[60], keys=look)
    if page.read_file("/hopscape/system/config.dat") != expected:
        raise Failure(f"after a reload the settings file is "
                      f"{page.read_file('/hopscape/system/config.dat')!r}, not {expected!r}")
    run.same_picture("music still off after a reload", page.frame(60), f"{ref2}/60.png")


def test_export_import(page, run, url, base, save_ref):
    """Saves and settings exported, imported into a fresh profile: the same
    bytes. A foreign or broken file changes nothing and says why."""
    exported = page.eval("hopscapeTest.exportText()")
    archive = json.loads(exported)
    names = sorted(f["name"] for f in archive["files"])
    saves = [n for n in names if n.endswith(".sav")]
    if not saves:
        raise Failure(f"the export holds {names}")
    # The game library travels too: its list, the title thumbnails.
    library = sorted(f["name"] for f in archive.get("library", []))
    if "library.txt" not in library or not any(n.endswith(".png") for n in library):
        raise Failure(f"the export's library holds {library}")
    before = system_state(page)
    export_file = os.path.join(run.work, "export.json")
    with open(export_file, "w") as f:
        f.write(exported)

    good = archive["files"][0]
    bad_cases = [  # (what, file text, words the refusal holds)
        ("not JSON", "PK\x03\x04 a zip", "not a Hopscape export"),
        ("another format", json.dumps({"format": "other", "version": 1, "files": []}),
         "not a Hopscape export"),
        ("a later version", json.dumps({**archive, "version": 2}), "version 2"),
        ("a name climbing out", json.dumps({**archive, "files": [
            good, {"name": "../x.sav", "size": 1, "data": "AA=="}]}), "../x.sav"),
        ("a game among saves", json.dumps({**archive, "files": [
            {"name": "games/a.agm", "size": 1, "data": "AA=="}]}), "games/a.agm"),
        ("a library name climbing out", json.dumps({**archive, "library": [
            {"name": "../config.dat", "size": 1, "data": "AA=="}]}), "../config.dat"),
        ("a library that is not a list", json.dumps({**archive, "library": "library.txt"}),
         "not a Hopscape export"),
        ("a size that does not match", json.dumps({**archive, "files": [
            {**good, "size": good["size"] + 1}]}), good["name"]),
        ("broken base64", json.dumps({**archive, "files": [
            {**good, "data": "!!" + good["data"]}]}), good["name"]),
    ]
    for what, text, words in bad_cases:
        path = os.path.join(run.work, "bad-import.json")
        with open(path, "w") as f:
            f.write(text)
        count = page.eval("hopscapeTest.messages.length")
        set_files(page, "#import-file", [path])
        page.wait_for(f"hopscapeTest.messages.length > {count}", f"the refusal of {what}")
        shown = page.eval(f"hopscapeTest.messages[{count}].text")
        if words not in shown:
            raise Failure(f"{what}: the refusal says {shown!r}")
        page.eval("document.getElementById('message-ok').click()")
        if system_state(page) != before:
            raise Failure(f"{what}: the import changed the system folder")
        print(f"ok: import of {what} refused ({shown!r})")

    fresh(page, base)
    page.open(url)
    if any(n.endswith(".sav") for n in system_state(page)):
        raise Failure("the fresh profile has a save")
    set_files(page, "#import-file", [export_file])
    page.wait_for("hopscapeTest.messages.length > 0", "the import's word")
    script = page.call("Page.addScriptToEvaluateOnNewDocument", source="window.hopscapeTestPlan = {};")
    # OK starts the page again: clicked after this evaluation has returned.
    page.eval("setTimeout(() => document.getElementById('message-ok').click(), 0)")
    page.wait_for("typeof hopscapeTest === 'object' && hopscapeTest.pass > 0 && "
                  "hopscapeTest.messages.length === 0", "the page to start again")
    page.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])
    after = system_state(page)
    # The library's list is written again as the sample opens (its time);
    # the thumbnails come back as they were.
    for n in names + [f"library/{n}" for n in library if n != "library.txt"]:
        if after.get(n) != before.get(n):
            raise Failure(f"{n} differs after export and import")
    if "library/library.txt" not in after:
        raise Failure("no library after the import")
    if base64.b64decode(after[saves[0]]) != open(f"{save_ref}/system/{saves[0]}", "rb").read():
        raise Failure("the imported save is not the runner's")
    print(f"ok: export then import into a fresh profile brought back {names} and the library {library}")


def test_offline(run, chromium, source, site):
    """After a first visit the page plays the sample with no server at all."""
    server = subprocess.Popen([sys.executable, os.path.join(source, "scripts/web-serve.py"), site],
                              stdout=subprocess.PIPE, text=True)
    base = server.stdout.readline().strip()
    log = open(os.path.join(run.work, "chromium-offline.log"), "w")
    page = Page(chromium, os.path.join(run.work, "profile-offline"), log)
    try:
        url = f"{base}index.html?seed={SEED}"
        page.open(url)
        page.wait_for("""navigator.serviceWorker.ready.then(async (r) => {
            const names = await caches.keys();
            return !!r.active && r.active.state === 'activated' &&
                names.some((n) => n.startsWith('hopscape-player-'));
        })""", "the service worker to keep the player")
        server.terminate()
        server.wait()
        page.call("Network.enable")
        page.call("Network.emulateNetworkConditions", offline=True, latency=0,
                  downloadThroughput=-1, uploadThroughput=-1)
        ref = run.reference("offline", [], [10])
        page.open(url, capture=[10])
        run.same_picture("offline reload plays the sample", page.frame(10), f"{ref}/10.png")
        page.errors = [e for e in page.errors if "ERR_INTERNET_DISCONNECTED" not in e]
        if page.errors:
            raise Failure("errors in the browser console offline:\n  " + "\n  ".join(page.errors))
    finally:
        page.close()
        log.close()
        if server.poll() is None:
            server.terminate()
            server.wait()


def press(page, key, code, vk):
    """A real key press, as the browser gets it from the keyboard."""
    for kind in ("rawKeyDown", "keyUp"):
        page.call("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                  windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)


def test_dialog_keys(page, run, url, base):
    """With the chooser open, keys stay in it (the title cursor stays put),
    and Escape cancels it without a word."""
    fresh(page, base)
    page.open(url)
    page.eval("document.getElementById('open-game').click()")
    page.wait_for("document.getElementById('chooser').open", "the file chooser")
    for _ in range(3):
        press(page, "ArrowDown", "ArrowDown", 40)
        time.sleep(0.3)
    press(page, "Escape", "Escape", 27)
    page.wait_for("!document.getElementById('chooser').open", "Escape to close the chooser")
    shot = page.eval("hopscapeTest.pass") + 10
    page.eval(f"hopscapeTest.capture({shot})")
    ref = run.reference("dialog-keys", [], [shot])
    run.same_picture("title untouched by keys in the chooser", page.frame(shot), f"{ref}/{shot}.png")
    if page.eval("hopscapeTest.messages.length") or page.eval("hopscapeTest.drops.length"):
        raise Failure(f"cancelling the chooser said {page.eval('hopscapeTest.messages')}")
    print("ok: Escape cancels the chooser silently")


def test_exit_line(page, url):
    """After "Exit" the page says the game has ended."""
    page.open(url, keys=key_plan((20, "DOWN"), (30, "DOWN"), (40, "DOWN"), (50, "SPACE")))
    page.wait_for("hopscapeTest.ended && !document.getElementById('ended').hidden",
                  "the line saying the game has ended")
    print("ok: after Exit the page says the game has ended")


def test_open_during_round(page, run, url, base):
    """A game opened from the page during a round waits as a dropped one
    does: the program's notice, at the runner's pass, shown on the page; back
    on the title menu the game opens, as in the runner."""
    games = os.path.join(run.work, "during")
    agm = copy_game(run.source, games, "during", "sample_skin.agm")
    # Paused by its key before the chooser opens: the chooser taking the
    # page would pause the round too, but at a pass the runner cannot know.
    keys = key_plan((20, "SPACE"), (30, "Q"))
    fresh(page, base)
    page.open(url, keys=keys)
    page.wait_pass(40)
    page.eval("document.getElementById('open-game').click()")
    page.wait_for("document.getElementById('chooser').open", "the file chooser")
    folder = os.path.dirname(agm)
    set_files(page, "#chooser-files", [os.path.join(folder, f) for f in sorted(os.listdir(folder))])
    page.wait_for("hopscapeTest.drops.length === 1", "the game to be handed over")
    drop = page.eval("hopscapeTest.drops[0]")
    handoff = [(drop + 1, f"handoff {agm}")]
    ref = run.reference("during", keys, [drop + 10], events=handoff)
    expected = [line.split("\t", 1) for line in
                open(f"{ref}/notices.txt", encoding="utf-8").read().splitlines()]
    if not expected:
        raise Failure("the runner showed no notice for a game dropped during a round")
    page.wait_pass(drop + 10)
    shown = [[str(n["pass"] + 1), n["text"]] for n in page.eval("hopscapeTest.notices")]
    for e in expected:
        if e not in shown:
            raise Failure(f"the page showed the notices {shown}, the runner {expected}")
    if page.eval("document.getElementById('status').textContent") != expected[-1][1]:
        raise Failure("the notice is not on the page")
    print(f"ok: a game opened during a round: {expected[-1][1]!r}")

    # The jump key on the pause screen goes back to the title menu, where
    # the game opens.
    back = page.eval("hopscapeTest.pass") + 40
    shot = back + 20
    page.eval(f"hopscapeTest.keyAt({back}, 'SPACE', true); hopscapeTest.keyAt({back + 2}, 'SPACE', false);"
              f"hopscapeTest.capture({shot})")
    runner_keys = keys + key_plan((back, "SPACE"))
    ref = run.reference("during-title", runner_keys, [shot], events=handoff)
    run.same_picture("the waiting game opened on the title menu", page.frame(shot), f"{ref}/{shot}.png")
    plain = run.reference("during-plain", runner_keys, [shot])
    if png_rgb(f"{plain}/{shot}.png") == png_rgb(f"{ref}/{shot}.png"):
        raise Failure("the title menu is the same with and without the waiting game")


def test_page_language(page, url):
    """The page's texts and <html lang> follow the browser's languages:
    Japanese when it comes before English, else English."""
    cases = [("ja-JP,ja,en", "ja", "ゲームを開く"), ("en-US,en", "en", "Open a game"),
             ("fr-FR,ja,en", "ja", "ゲームを開く"), ("fr-FR,en,ja", "en", "Open a game"),
             ("de-DE", "en", "Open a game")]
    agent = page.eval("navigator.userAgent")
    try:
        for accept, lang, button in cases:
            page.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage=accept)
            page.open(url)
            shown = page.eval("[document.documentElement.lang, hopscapeTest.lang, "
                              "document.getElementById('open-game').textContent]")
            if shown != [lang, lang, button]:
                raise Failure(f"with {accept} the page shows {shown}")
    finally:
        page.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage="en-US")
    print("ok: the page speaks the browser's language")


def test_new_version(run, chromium, source, site):
    """A new build of the player replaces the one kept: its files are served,
    and the old build's cache is gone."""
    copy = os.path.join(run.work, "versioned")
    shutil.copytree(site, copy)
    server = subprocess.Popen([sys.executable, os.path.join(source, "scripts/web-serve.py"), copy],
                              stdout=subprocess.PIPE, text=True)
    base = server.stdout.readline().strip()
    log = open(os.path.join(run.work, "chromium-versions.log"), "w")
    page = Page(chromium, os.path.join(run.work, "profile-versions"), log)
    players = "caches.keys().then((n) => n.filter((k) => k.startsWith('hopscape-player-')))"
    try:
        url = f"{base}index.html?seed={SEED}"
        page.open(url)
        page.wait_for(f"navigator.serviceWorker.ready.then(() => {players}).then((n) => n.length === 1)",
                      "the first build to be kept")
        old = page.eval(players)
        # The next build: another page script, another digest of it and of
        # the whole in the worker.
        script = os.path.join(copy, "player", "page.js")
        was = hashlib.sha256(open(script, "rb").read()).hexdigest()
        with open(script, "a", encoding="utf-8") as f:
            f.write("\nwindow.hopscapeBuildMark = 'next';\n")
        now = hashlib.sha256(open(script, "rb").read()).hexdigest()
        worker = open(os.path.join(copy, "sw.js"), encoding="utf-8").read()
        build = old[0][len("hopscape-player-"):].split(" ")[0]
        with open(os.path.join(copy, "sw.js"), "w", encoding="utf-8") as f:
            f.write(worker.replace(f"const Build = '{build}';", "const Build = 'next';").replace(was, now))
        page.open(url)
        page.wait_for(f"{players}.then((n) => n.length === 1 && n[0].startsWith('hopscape-player-next '))",
                      "the new build to replace the old one's cache")
        page.open(url)
        if page.eval("window.hopscapeBuildMark || ''") != "next":
            raise Failure("after an update the page still runs the old build's script")
        if page.errors:
            raise Failure("errors in the browser console:\n  " + "\n  ".join(page.errors))
    finally:
        page.close()
        log.close()
        server.terminate()
        server.wait()
    print(f"ok: a new build replaced {old[0]}")


def web_test_main(doc, prefix, checks, serve=None):
    """The frame of each browser test: reads SITE SIM SOURCE from the command
    line, serves the site (or the folder `serve(site, work)` makes of it),
    opens Chromium, runs `checks` with what they need, and passes when they
    raise no Failure and the browser's console shows no error."""
    if len(sys.argv) != 4:
        print(doc)
        return 2
    site, sim, source = (os.path.abspath(a) for a in sys.argv[1:])
    chromium = chromium_path()
    if not chromium:
        print("SKIPPED: chromium is not installed")
        return 77
    work = tempfile.mkdtemp(prefix=prefix)
    run = Run(site, sim, source, work)
    root = serve(site, work) if serve else site
    server = subprocess.Popen([sys.executable, os.path.join(source, "scripts/web-serve.py"), root],
                              stdout=subprocess.PIPE, text=True)
    base = server.stdout.readline().strip()
    log = open(os.path.join(work, "chromium.log"), "w")
    passed = False
    page = None
    try:
        page = Page(chromium, os.path.join(work, "profile"), log)
        checks(types.SimpleNamespace(page=page, run=run, base=base, work=work, root=root,
                                     chromium=chromium, site=site, sim=sim, source=source))
        if page.errors:
            raise Failure("errors in the browser console:\n  " + "\n  ".join(page.errors))
        print("ok: no errors in the browser console")
        passed = True
        print("PASS")
        return 0
    except Failure as e:
        print(f"FAIL: {e}")
        if page and page.errors:
            print("browser console errors:\n  " + "\n  ".join(page.errors))
        return 1
    finally:
        if page:
            page.close()
        server.terminate()
        server.wait()
        log.close()
        if passed and os.environ.get("HOPSCAPE_WEB_KEEP") != "1":
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"work folder kept: {work}")


def served_with_games(site, work):
    """The site, with games beside it: what a host serves."""
    www = os.path.join(work, "www")
    os.makedirs(www)
    for f in os.listdir(site):
        os.symlink(os.path.join(site, f), os.path.join(www, f))
    return www


def all_checks(t):
    page, run, base, work, www = t.page, t.run, t.base, t.work, t.root
    chromium, site, sim, source = t.chromium, t.site, t.sim, t.source
    other_origin = base.rstrip("/").replace("127.0.0.1", "localhost")
    url = f"{base}index.html?seed={SEED}"

    # ---- Title, then a round started and played by keys ------------------
    round_keys = key_plan((20, "SPACE")) + [(40, "RIGHT", True), (70, "RIGHT", False)] + \
        key_plan((90, "R"))
    shots = [10, 30, 70, 100]
    ref = run.reference("round", round_keys, shots)
    page.open(url, capture=shots, keys=round_keys)
    run.same_picture("title screen", page.frame(10), f"{ref}/10.png")
    run.same_picture("round started by a key", page.frame(30), f"{ref}/30.png")
    run.same_picture("player moved right", page.frame(70), f"{ref}/70.png")
    if page.frame(30) == page.frame(70):
        raise Failure("the round did not change between passes 30 and 70")
    run.same_picture("save notice", page.frame(100), f"{ref}/100.png")

    # ---- The save, kept in the browser's storage ------------------------------
    saves = [f for f in os.listdir(f"{ref}/system") if f.endswith(".sav")]
    if len(saves) != 1:
        raise Failure(f"the runner wrote {saves} as its save")
    page.wait_for("hopscapeTest.syncs > 0", "the system folder to be stored")
    saved = page.read_file(f"/hopscape/system/{saves[0]}")
    if saved != open(f"{ref}/system/{saves[0]}", "rb").read():
        raise Failure(f"the page's {saves[0]} differs from the runner's")
    print(f"ok: {saves[0]} written, byte for byte the runner's")

    # ---- After a reload: "Load" resumes the saved round ---------------------
    resume_keys = key_plan((20, "DOWN"), (30, "SPACE"))
    ref2 = run.reference("resume", resume_keys, [10, 25, 60], save_from=ref)
    page.open(url, capture=[10, 25, 60], keys=resume_keys)
    run.same_picture("title with a save after a reload", page.frame(10), f"{ref2}/10.png")
    run.same_picture("cursor on Load", page.frame(25), f"{ref2}/25.png")
    run.same_picture("saved round resumed", page.frame(60), f"{ref2}/60.png")
    test_export_import(page, run, url, base, ref)

    # ---- A game opened from files, and a broken one ----------------------
    broken = os.path.join(work, "broken")
    os.makedirs(broken)
    with open(os.path.join(broken, "broken.agm"), "wb") as f:
        f.write(b"not a game\r\n")
    open_keys = key_plan((20, "DOWN"), (30, "SPACE"))
    skin = os.path.join(source, "games/sample/sample_skin.agm")
    ref3 = run.reference("open", open_keys, [10, 60], dialog=[skin])
    ref4 = run.reference("broken", open_keys, [10, 60], dialog=[f"{broken}/broken.agm"])
    for name, ref_dir, files in (
            ("sample_skin", ref3, [os.path.join(source, "games/sample", f)
                                   for f in os.listdir(os.path.join(source, "games/sample"))]),
            ("broken", ref4, [os.path.join(broken, "broken.agm")])):
        page.call("Storage.clearDataForOrigin", origin=base.rstrip("/"), storageTypes="all")
        page.open(url, capture=[10, 60], keys=open_keys)
        page.wait_for("document.getElementById('chooser').open", "the file chooser")
        doc = page.call("DOM.getDocument")
        node = page.call("DOM.querySelector", nodeId=doc["root"]["nodeId"],
                         selector="#chooser-files")
        page.call("DOM.setFileInputFiles", nodeId=node["nodeId"], files=files)
        expected = open(f"{ref_dir}/messages.txt", encoding="utf-8").read().strip()
        if name == "broken":
            page.wait_for("hopscapeTest.messages.length > 0", "the loader's message")
            shown = page.eval("hopscapeTest.messages[0]")
            fields = expected.split("\t", 3)
            if len(fields) != 4 or [shown["title"], shown["text"]] != fields[2:]:
                raise Failure(f"the page showed {shown}, the runner {expected!r}")
            page.eval("document.getElementById('message-ok').click()")
            print(f"ok: a broken game shows the loader's message ({shown['text']!r})")
        else:
            if expected:
                raise Failure(f"the runner showed messages opening the game: {expected}")
            run.same_picture("game opened from files", page.frame(60), f"{ref_dir}/60.png")
            if page.eval("hopscapeTest.messages.length") != 0:
                raise Failure("a message box appeared opening a good game")

    test_open_ten_times(page, run, url, base)
    test_game_at_address(page, run, www, base, other_origin)
    test_whole_font(page, run, www, base)
    test_missing_files(page, run, www, base)
    test_settings_kept(page, run, url, base)
    test_published(page, run, chromium, source, sim)
    test_dialog_keys(page, run, url, base)
    test_open_during_round(page, run, url, base)
    test_exit_line(page, url)
    test_page_language(page, url)
    test_offline(run, chromium, source, site)
    test_new_version(run, chromium, source, site)


def main():
    return web_test_main(__doc__, "hopscape-web.", all_checks, serve=served_with_games)

if __name__ == "__main__":
    sys.exit(main())
