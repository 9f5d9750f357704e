#!/usr/bin/python3
"""A first visit to the browser player with nothing kept, over a phone's
slow link: the bytes sent and the time until the first picture, and from the
first key press until the first note of music.

Usage: web_first_visit.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR [--json FILE] [--link 9|1.6]
                         [--runs N] [--no-worker]

It publishes the sample game (scripts/publish-web.sh) beside the plain site
and serves both through its own server, which gzips what it sends (all but
pictures and sounds compressed already), waits the link's round trip before
each answer and before each new connection, and paces the bytes of all its
connections together as one shared link: 9 Mbit/s with 20 ms, then
1.6 Mbit/s with 150 ms (Chromium's own throttling paces the page and its
service worker apart). It logs each answer. Each visit starts Chromium with
an empty profile; after the first picture it presses Space (the round starts,
its music is asked for) and listens to the synthesizer's output. With
--runs N each page is visited N times on each link and the medians count.
With --no-worker the page's service worker is kept from starting: its
keeping of the player for offline play then shares no line with the music.

The limits checked: a published game's page sends at most 1.6 MB before its
first picture, the plain page (the sample) 2.5 MB; the first picture of the
published page within 2.5 s at 9 Mbit/s and 10 s at 1.6 Mbit/s; the first
note within 2 s of the key at 9 Mbit/s; the progress bar never past its end.
"""
import gzip
import http.server
import json
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser_test import Failure, Page, chromium_path  # noqa: E402

LINKS = [  # (name, bits per second, round trip in seconds)
    ("9 Mbit/s, 20 ms", 9_000_000, 0.020),
    ("1.6 Mbit/s, 150 ms", 1_600_000, 0.150),
]
MB = 1_000_000
LIMITS = {  # page -> (bytes before the first picture, seconds to it on each link)
    "published": (1.6 * MB, {LINKS[0][0]: 2.5, LINKS[1][0]: 10.0}),
    "plain": (2.5 * MB, {}),
}
FIRST_NOTE_LIMIT = {LINKS[0][0]: 2.0}  # seconds from the key press
NOTE_TIMEOUT = 120  # seconds waited for the first note
COMPRESSED_ALREADY = (".png", ".jpg", ".jpeg", ".gif", ".ogg", ".mp3")
CHUNK = 16384


class Link:
    """One line shared by every connection: each chunk waits for its turn
    and for the time its bytes take."""

    def __init__(self, bits_per_second, round_trip):
        self.rate = bits_per_second / 8.0
        self.round_trip = round_trip
        self.lock = threading.Lock()
        self.free_at = 0.0

    def send(self, sock, data):
        for at in range(0, len(data), CHUNK):
            chunk = data[at:at + CHUNK]
            with self.lock:
                now = time.monotonic()
                # A sender that woke a little late goes on from where the
                # line's last bytes ended, so that the lateness of sleeps
                # does not slow the line; one idle longer starts afresh.
                start = self.free_at if now - self.free_at < 0.05 else now
                self.free_at = start + len(chunk) / self.rate
                done = self.free_at
            delay = done - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            sock.sendall(chunk)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, roots, link):
        super().__init__(("127.0.0.1", 0), Handler)
        self.roots, self.link = roots, link
        self.log = []  # (path, bytes sent, start, end) in time.time()
        self.log_lock = threading.Lock()


# Each file compressed once, before the visits: a server compresses as it
# sends (or keeps the compressed copy), so compressing costs no time here.
GZIPPED = {}


def compressed(path):
    key = (path, os.path.getmtime(path))
    if key not in GZIPPED:
        with open(path, "rb") as f:
            GZIPPED[key] = gzip.compress(f.read(), 6)
    return GZIPPED[key]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    types = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
             ".wasm": "application/wasm", ".json": "application/json", ".png": "image/png",
             ".webmanifest": "application/manifest+json", ".ttf": "font/ttf"}

    def setup(self):
        super().setup()
        time.sleep(self.server.link.round_trip)  # the connection's handshake

    def log_message(self, *args):
        pass

    def do_GET(self):
        start = time.time()
        time.sleep(self.server.link.round_trip)  # the request out, the answer's first byte back
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        parts = [p for p in path.split("/") if p]
        root_name = parts[0] if parts else ""
        root = self.server.roots.get(root_name)
        file = os.path.join(root, *parts[1:]) if root else None
        if file and os.path.isdir(file):
            file = os.path.join(file, "index.html")
        if not file or ".." in parts or not os.path.isfile(file):
            body, status, kind, encoding = b"not found", 404, "text/plain", None
        else:
            body, status = open(file, "rb").read(), 200
            kind = self.types.get(os.path.splitext(file)[1], "application/octet-stream")
            encoding = None
            if "gzip" in self.headers.get("Accept-Encoding", "") and not file.endswith(COMPRESSED_ALREADY):
                body, encoding = compressed(file), "gzip"
        head = [f"HTTP/1.1 {status} {'OK' if status == 200 else 'Not Found'}",
                f"Content-Type: {kind}", f"Content-Length: {len(body)}", "Cache-Control: no-cache"]
        if encoding:
            head.append(f"Content-Encoding: {encoding}")
        data = ("\r\n".join(head) + "\r\n\r\n").encode() + body
        self.server.link.send(self.connection, data)
        with self.server.log_lock:
            self.server.log.append((path, len(data), start, time.time()))


# Set before the page's scripts: the time of the first picture, of the first
# key press, of the first sound from the synthesizer, and every value the
# progress bar shows.
WATCH = """(() => {
  const w = window;
  w.visit = { picture: 0, key: 0, note: 0, progress: [] };
  let test;
  Object.defineProperty(w, 'hopscapeTest', { configurable: true, get: () => test, set: (v) => {
    test = v;
    let pass = v.pass;
    Object.defineProperty(v, 'pass', { get: () => pass, set: (n) => {
      if (n >= 1 && !w.visit.picture) w.visit.picture = performance.now();
      pass = n;
    } });
  } });
  document.addEventListener('keydown', () => { if (!w.visit.key) w.visit.key = performance.now(); },
                            { capture: true });
  new MutationObserver((changes) => {
    for (const c of changes) {
      if (c.target.id === 'progress' && c.target.hasAttribute('value')) {
        w.visit.progress.push(Number(c.target.getAttribute('value')));
      }
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['value'] });
  let analyser = null, samples = null;
  const listen = setInterval(() => {
    const m = w.hopscapeMusic;
    if (!analyser && m && m.node && m.context) {
      analyser = m.context.createAnalyser();
      analyser.fftSize = 256;
      samples = new Float32Array(analyser.fftSize);
      m.node.connect(analyser);
    }
    if (!analyser) return;
    analyser.getFloatTimeDomainData(samples);
    if (samples.some((v) => Math.abs(v) > 0.01)) {
      w.visit.note = performance.now();
      clearInterval(listen);
    }
  }, 5);
})();"""


# With --no-worker: the page's service worker is never started, so that its
# own downloads (it keeps the player for offline play) do not share the line.
NO_WORKER = "if (navigator.serviceWorker) navigator.serviceWorker.register = () => new Promise(() => {});"


def visit(chromium, work, base, page_path, link_name, server, no_worker):
    profile = tempfile.mkdtemp(prefix="profile.", dir=work)
    log = open(os.path.join(work, "chromium.log"), "a")
    page = Page(chromium, profile, log)
    try:
        page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH + (NO_WORKER if no_worker else ""))
        with server.log_lock:
            server.log.clear()
        page.call("Page.navigate", url=base + page_path)
        page.wait_for("window.visit && window.visit.picture > 0", "the first picture")
        page.wait_for("hopscapeTest.pass >= 10", "pass 10")
        for kind in ("keyDown", "keyUp"):
            page.call("Input.dispatchKeyEvent", type=kind, key=" ", code="Space",
                      windowsVirtualKeyCode=32, text=" " if kind == "keyDown" else "")
            time.sleep(0.1)
        end = time.monotonic() + NOTE_TIMEOUT
        while time.monotonic() < end and not page.eval(
                "window.visit.note > 0 || !!window.hopscapeMusic.failed"):
            time.sleep(0.05)
        v = page.eval("({origin: performance.timeOrigin, ...window.visit,"
                      " failed: window.hopscapeMusic.failed, ready: window.hopscapeMusic.ready,"
                      " pass: hopscapeTest.pass, resources: performance.getEntriesByType('resource')"
                      ".map((e) => [e.name.split('/').slice(3).join('/'), Math.round(e.startTime),"
                      " Math.round(e.responseStart), Math.round(e.responseEnd)])})")
        if v["failed"]:
            raise Failure(f"the music did not start: {v['failed']}")
        time.sleep(0.5)
        with server.log_lock:
            sent = list(server.log)
    finally:
        page.close()
        log.close()
        shutil.rmtree(profile, ignore_errors=True)
    picture_at = (v["origin"] + v["picture"]) / 1000.0
    heard = v["note"] > 0
    note_at = (v["origin"] + v["note"]) / 1000.0 if heard else time.time()

    def before(t):
        files = {}
        for path, n, _, end in sent:
            if end <= t:
                files[path] = files.get(path, 0) + n
        return files

    return {
        "page": page_path, "link": link_name,
        "first_picture_s": round(v["picture"] / 1000.0, 3),
        "bytes_before_picture": sum(before(picture_at).values()),
        "files_before_picture": before(picture_at),
        "key_to_note_s": round((v["note"] - v["key"]) / 1000.0, 3) if heard else float("inf"),
        "bytes_before_note": sum(before(note_at).values()),
        "files_before_note": before(note_at),
        "resources": v["resources"],
        "music_ready": v["ready"], "passes": v["pass"],
        "progress_max": max(v["progress"]) if v["progress"] else None,
        "progress_rising": v["progress"] == sorted(v["progress"]),
    }


def main():
    args = sys.argv[1:]
    out_json = None
    if "--json" in args:
        i = args.index("--json")
        out_json = args[i + 1]
        del args[i:i + 2]
    links = LINKS
    runs = 1
    if "--runs" in args:  # visits of each page on each link; the medians count
        i = args.index("--runs")
        runs = max(1, int(args[i + 1]))
        del args[i:i + 2]
    no_worker = "--no-worker" in args
    if no_worker:
        args.remove("--no-worker")
    if "--link" in args:  # only the links whose name starts so ("9", "1.6")
        i = args.index("--link")
        links = [link for link in LINKS if link[0].startswith(args[i + 1])]
        del args[i:i + 2]
    if len(args) != 3:
        print(__doc__)
        return 2
    site, sim, source = (os.path.abspath(a) for a in args)
    chromium = chromium_path()
    if not chromium:
        print("chromium is not installed")
        return 2
    work = tempfile.mkdtemp(prefix="hopscape-first-visit.")
    published = os.path.join(work, "published")
    subprocess.run(["bash", os.path.join(source, "scripts/publish-web.sh"),
                    os.path.join(source, "games/sample/sample.agm"), published],
                   check=True, stdout=subprocess.DEVNULL,
                   env={**os.environ, "HOPSCAPE_SITE": site, "HOPSCAPE_SIM": sim})
    roots = {"site": site, "published": published}
    for root in roots.values():
        for folder, _, names in os.walk(root):
            for n in names:
                if not n.endswith(COMPRESSED_ALREADY):
                    compressed(os.path.join(folder, n))
    results, missed = [], []
    try:
        for link_name, bits, round_trip in links:
            # Seed 7: the player standing still after Space is not caught
            # for 50 s, so the round's music is still asked for when the
            # synthesizer is ready on the slow link.
            for name, page_path in (("published", "published/?seed=7"),
                                    ("plain", "site/index.html?seed=7")):
                tries = []
                for _ in range(runs):
                    server = Server(roots, Link(bits, round_trip))
                    thread = threading.Thread(target=server.serve_forever, daemon=True)
                    thread.start()
                    try:
                        tries.append(visit(chromium, work, f"http://127.0.0.1:{server.server_address[1]}/",
                                           page_path, link_name, server, no_worker))
                    finally:
                        server.shutdown()
                        server.server_close()
                # The visit of the median first picture, with the median first note.
                tries.sort(key=lambda t: t["first_picture_s"])
                r = dict(tries[len(tries) // 2])
                r["key_to_note_s"] = sorted(t["key_to_note_s"] for t in tries)[len(tries) // 2]
                r["runs"] = [(t["first_picture_s"], t["key_to_note_s"]) for t in tries]
                r["name"] = name
                results.append(r)
                byte_limit, time_limits = LIMITS[name]
                if r["bytes_before_picture"] > byte_limit:
                    missed.append(f"{name}, {link_name}: {r['bytes_before_picture']} bytes before the first picture")
                if link_name in time_limits and r["first_picture_s"] > time_limits[link_name]:
                    missed.append(f"{name}, {link_name}: first picture after {r['first_picture_s']} s")
                if link_name in FIRST_NOTE_LIMIT and r["key_to_note_s"] > FIRST_NOTE_LIMIT[link_name]:
                    missed.append(f"{name}, {link_name}: first note {r['key_to_note_s']} s after the key")
                if r["progress_max"] is not None and (r["progress_max"] > 1 or not r["progress_rising"]):
                    missed.append(f"{name}, {link_name}: the progress bar showed up to {r['progress_max']}")
                print(f"{name:9} {link_name:18}  first picture {r['first_picture_s']:6.2f} s, "
                      f"{r['bytes_before_picture'] / MB:5.2f} MB sent;  first note "
                      f"{r['key_to_note_s']:5.2f} s after the key, {r['bytes_before_note'] / MB:5.2f} MB "
                      f"sent by then;  progress up to {r['progress_max']}", flush=True)
                for path, n in sorted(r["files_before_picture"].items(), key=lambda x: -x[1]):
                    if n >= 10_000:
                        print(f"    {path:40} {n / MB:6.3f} MB before the first picture")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if out_json:
        with open(out_json, "w") as f:
            json.dump(results, f, indent=1)
    for m in missed:
        print(f"over the limit: {m}")
    print("all limits met" if not missed else f"{len(missed)} limits missed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
