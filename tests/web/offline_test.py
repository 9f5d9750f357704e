#!/usr/bin/python3
"""A published game on its first visit, in headless Chromium with a cold
profile, served by a server that logs what it sends: every file is fetched
once; the game is its own app (its manifest and icons); a full storage quota
never stops it from starting; after exactly one visit it plays offline, its
files from the service worker or, without them, from the page's storage.

Usage: offline_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR
Exits 77 (skipped) when chromium or python3-websocket is missing.
HOPSCAPE_WEB_KEEP=1 keeps the work folder after a passing run too.
"""
import collections
import functools
import http.server
import importlib.util
import json
import os
import re
import struct
import subprocess
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import SEED, Failure, Page, web_test_main  # noqa: E402

GAME = "sample_skin"


def logging_server(source, root):
    """The site's own server (scripts/web-serve.py) in this process, with a
    log of every request it answered: [(path, status)]."""
    spec = importlib.util.spec_from_file_location("web_serve", os.path.join(source, "scripts/web-serve.py"))
    serve = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(serve)
    log = []

    class Logged(serve.Handler):
        def log_request(self, code="-", size="-"):
            log.append((urllib.parse.urlsplit(self.path).path, int(code)))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Logged, directory=root))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, log


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def check_manifest(out, title):
    manifest = json.load(open(os.path.join(out, "manifest.webmanifest"), encoding="utf-8"))
    if manifest.get("name") != title or not manifest.get("short_name") or \
            len(manifest["short_name"]) > 12 or manifest.get("start_url") != "./":
        raise Failure(f"the published manifest names {manifest.get('name')!r} "
                      f"({manifest.get('short_name')!r}), starts at {manifest.get('start_url')!r}")
    if not manifest.get("description") or "platform games" in manifest["description"]:
        raise Failure(f"the published manifest's description is {manifest.get('description')!r}")
    for icon in manifest["icons"]:
        n = int(icon["sizes"].split("x")[0])
        if png_size(os.path.join(out, icon["src"])) != (n, n):
            raise Failure(f"{icon['src']} is not {icon['sizes']}")
    print(f"ok: the published game is its own app: {manifest['name']!r}, "
          f"{[i['src'] for i in manifest['icons']]}")


def not_kept(out):
    """What the worker does not keep (yet) of the player's files it keeps at
    install, the page itself and everything the page fetched; null while it
    is not active."""
    worker = open(os.path.join(out, "sw.js"), encoding="utf-8").read()
    installed = ["/" + n for n in re.findall(r"^  '([^']+)': \['[0-9a-f]+', true\]", worker, re.M)]
    return f"""(async () => {{
        const reg = await navigator.serviceWorker.getRegistration();
        if (!reg || !reg.active || reg.active.state !== 'activated') return null;
        const keys = [];
        for (const n of await caches.keys()) {{
            for (const r of await (await caches.open(n)).keys()) keys.push(new URL(r.url).pathname);
        }}
        const fetched = performance.getEntriesByType('resource').map((e) => new URL(e.name))
            .filter((u) => u.origin === location.origin && u.pathname !== '/sw.js').map((u) => u.pathname);
        return [...{json.dumps(installed)}, '/index.html', ...fetched].filter((p) => !keys.includes(p));
    }})()"""


def gesture(page):
    """A tap on the page: sound (the synthesizer, its soundfont) may start."""
    for kind in ("mousePressed", "mouseReleased"):
        page.call("Input.dispatchMouseEvent", type=kind, x=5, y=300, button="left", clickCount=1)


def offline_visit(page, url, run, ref, what):
    page.open(url, capture=[10])
    run.same_picture(what, page.frame(10), f"{ref}/10.png")
    if page.eval("hopscapeTest.messages.length"):
        raise Failure(f"{what}: {page.eval('hopscapeTest.messages')}")


def all_checks(t):
    run, work, source = t.run, t.work, t.source
    out = os.path.join(work, "published")
    game = os.path.join(source, "games/sample", GAME + ".agm")
    subprocess.run(["bash", os.path.join(source, "scripts/publish-web.sh"), game, out], check=True,
                   env={**os.environ, "HOPSCAPE_SITE": t.site, "HOPSCAPE_SIM": t.sim})
    check_manifest(out, "Hopscape Sample")
    ref = run.reference("published", [], [10], game=game)

    server, log = logging_server(source, out)
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    url = f"{base}?seed={SEED}"
    log_file = open(os.path.join(work, "chromium-cold.log"), "w")
    page = Page(t.chromium, os.path.join(work, "profile-cold"), log_file)
    try:
        # ---- The first visit: each file once, everything kept ----------------
        page.open(url, capture=[10])
        run.same_picture("the published game's first visit", page.frame(10), f"{ref}/10.png")
        gesture(page)
        page.wait_for("window.hopscapeMusic.started !== null", "the synthesizer to be asked for")
        page.eval("window.hopscapeMusic.started")
        if not page.eval("window.hopscapeMusic.ready"):
            raise Failure(f"the synthesizer did not start: {page.eval('window.hopscapeMusic.failed')!r}")
        missing = not_kept(out)
        try:
            page.wait_for(f"{missing}.then((m) => m !== null && m.length === 0)",
                          "the service worker to keep the player and the game")
        except Failure as e:
            raise Failure(f"{e}; not kept: {page.eval(missing)}")
        counts = collections.Counter(path for path, status in log if status == 200)
        twice = {p: n for p, n in counts.items() if n > 1}
        if twice:
            raise Failure(f"the first visit fetched files more than once: {twice}")
        if not any(p.endswith(".wasm") for p in counts) or f"/{GAME}/{GAME}.agm" not in counts:
            raise Failure(f"the server log misses the player or the game: {sorted(counts)}")
        print(f"ok: a cold first visit fetched each of its {len(counts)} files once")

        # ---- A full storage: the game still starts, from the network ----------
        origin = base.rstrip("/")
        page.call("Storage.overrideQuotaForOrigin", origin=origin, quotaSize=1)
        try:
            page.open(url, capture=[10], until=("typeof hopscapeTest === 'object' && "
                                                "(hopscapeTest.pass > 0 || hopscapeTest.messages.length > 0)",
                                                "the first pass"))
            run.same_picture("the game at a full quota", page.frame(10), f"{ref}/10.png")
            if page.eval("hopscapeTest.messages.length"):
                raise Failure(f"at a full quota: {page.eval('hopscapeTest.messages')}")
        finally:
            page.call("Storage.overrideQuotaForOrigin", origin=origin)
        print("ok: a full storage quota never stops the game from starting")

        # ---- Offline: from the worker, then from the page's storage ----------
        server.shutdown()
        server.server_close()
        page.call("Network.enable")
        page.call("Network.emulateNetworkConditions", offline=True, latency=0,
                  downloadThroughput=-1, uploadThroughput=-1)
        offline_visit(page, url, run, ref, "offline after one visit")
        gesture(page)
        page.wait_for("window.hopscapeMusic.started !== null", "the synthesizer to be asked for")
        page.eval("window.hopscapeMusic.started")
        if not page.eval("window.hopscapeMusic.ready"):
            raise Failure(f"offline, music is off: {page.eval('window.hopscapeMusic.failed')!r}")
        page.eval("caches.delete('hopscape-games')")
        offline_visit(page, url, run, ref, "offline, the game from the page's storage")
        print("ok: offline after exactly one visit, with music; the game also from the page's storage")
        page.errors = [e for e in page.errors
                       if not re.search(r"ERR_INTERNET_DISCONNECTED|ERR_FAILED|Failed to fetch|QuotaExceeded", e)]
        if page.errors:
            raise Failure("errors in the browser console:\n  " + "\n  ".join(page.errors))
    finally:
        page.close()
        log_file.close()
        server.shutdown()
        server.server_close()


def main():
    return web_test_main(__doc__, "hopscape-web-offline.", all_checks)


if __name__ == "__main__":
    sys.exit(main())
