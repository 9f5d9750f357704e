#!/usr/bin/python3
"""The browser version's frame period in headless Chromium, on the title
screen and in play, read from the page's test hook (the time between
presents). Not a test: the figures depend on the machine and on what else
runs on it, so the load average is printed with them.

Usage: bench/web_frames.py [SITE_DIR] [SECONDS]
  SITE_DIR built by scripts/web.sh (default build-web/site); SECONDS on
  each screen (default 20).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import shutil
import time

here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(here, "tests", "web"))
import browser_test  # noqa: E402  (the test's DevTools page driver)

PASS_MS = 25  # the game's frame period


def figures(periods):
    periods = sorted(periods)
    p99 = periods[min(len(periods) - 1, int(len(periods) * 0.99))]
    return (f"frames={len(periods)} median_ms={statistics.median(periods):.2f} "
            f"p99_ms={p99:.2f} max_ms={periods[-1]:.2f}")


def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "build-web/site"))
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    chromium = browser_test.chromium_path()
    if not chromium or not os.path.exists(os.path.join(site, "hopscape.wasm")):
        print("needs chromium and a site built by scripts/web.sh", file=sys.stderr)
        return 1
    passes = int(seconds * 1000 / PASS_MS)
    title_end = 10 + passes
    # Space starts a round; holding right keeps the player running.
    keys = [(title_end, "SPACE", True), (title_end + 2, "SPACE", False),
            (title_end + 20, "RIGHT", True)]
    work = tempfile.mkdtemp(prefix="hopscape-web-bench.")
    server = subprocess.Popen([sys.executable, os.path.join(here, "scripts/web-serve.py"), site],
                              stdout=subprocess.PIPE, text=True)
    base = server.stdout.readline().strip()
    log = open(os.path.join(work, "chromium.log"), "w")
    page = None
    try:
        page = browser_test.Page(chromium, os.path.join(work, "profile"), log)
        page.open(f"{base}index.html", keys=keys)
        page.wait_pass(title_end)
        title = page.eval(f"hopscapeTest.periods.slice(10, {title_end - 1})")
        page.wait_pass(title_end + 20 + passes)
        play = page.eval(f"hopscapeTest.periods.slice({title_end + 20})")
        print(f"load average: {os.getloadavg()[0]:.2f}")
        print(f"title screen: {figures(title)}")
        print(f"in play:      {figures(play)}")
        return 0
    finally:
        if page:
            page.close()
        server.terminate()
        server.wait()
        log.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
