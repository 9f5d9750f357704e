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
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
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

    def __init__(self, chromium, profile, log):
        self.proc = subprocess.Popen(
            [chromium, "--headless=new", "--no-sandbox", "--disable-gpu",
             "--remote-debugging-port=0", f"--user-data-dir={profile}", "--no-first-run",
             "--no-default-browser-check", "--autoplay-policy=no-user-gesture-required",
             "--window-size=800,700", "about:blank"],
            stdout=log, stderr=log)
        port_file = os.path.join(profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(port_file) and open(port_file).read().strip():
                break
            if self.proc.poll() is not None:
                raise Failure("chromium ended at start")
            time.sleep(0.1)
        port = open(port_file).read().split()[0]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=PASS_TIMEOUT)
        self.next_id = 0
        self.errors = []
        for method in ("Runtime.enable", "Log.enable", "Page.enable"):
            self.call(method)
        # The page counts as the active window, as a focused tab does.
        self.call("Emulation.setFocusEmulationEnabled", enabled=True)

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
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
            self.errors.append("log: " + params["entry"]["text"])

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
        raise Failure(f"waited {PASS_TIMEOUT} s for {what}")

    def open(self, url, capture=(), keys=()):
        """Loads the page with a test plan in place before its scripts run."""
        plan = json.dumps({"capture": list(capture), "keys": list(keys)})
        script = self.call("Page.addScriptToEvaluateOnNewDocument",
                           source=f"window.hopscapeTestPlan = {plan};")
        self.call("Page.navigate", url=url)
        self.wait_for("typeof window.hopscapeTest === 'object' && hopscapeTest.pass > 0",
                      "the first pass")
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
        # The page has no message catalogues: the runner it is compared with
        # runs as a copy with none beside it, so that both show the program's
        # own texts whatever the language.
        self.sim = os.path.join(work, "runner", os.path.basename(sim))
        os.makedirs(os.path.dirname(self.sim))
        shutil.copy2(sim, self.sim)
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

    def reference(self, name, keys, passes, game=None, dialog=(), save_from=None):
        """Runs the headless runner; returns its folder. Pictures: <folder>/<pass>.png."""
        d = self.sim_dir(name, save_from)
        script = os.path.join(d, "keys.txt")
        with open(script, "w") as f:
            for pass_, key, down in keys:
                f.write(f"{pass_} {'down' if down else 'up'} {key}\n")
        args = [self.sim, "--program-dir", d, "--command-line", game or self.game,
                "--seed", SEED, "--input", script, "--frames", str(max(passes)),
                "--messages", os.path.join(d, "messages.txt")]
        for answer in dialog:
            args += ["--dialog", answer]
        for p in passes:
            args += ["--screenshot", f"{p}={d}/{p}.png"]
        subprocess.run(args, check=True)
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


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    site, sim, source = (os.path.abspath(a) for a in sys.argv[1:])
    chromium = chromium_path()
    if not chromium:
        print("SKIPPED: chromium is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="hopscape-web.")
    run = Run(site, sim, source, work)
    server = subprocess.Popen([sys.executable, os.path.join(source, "scripts/web-serve.py"), site],
                              stdout=subprocess.PIPE, text=True)
    base = server.stdout.readline().strip()
    log = open(os.path.join(work, "chromium.log"), "w")
    passed = False
    page = None
    try:
        page = Page(chromium, os.path.join(work, "profile"), log)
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


if __name__ == "__main__":
    sys.exit(main())
