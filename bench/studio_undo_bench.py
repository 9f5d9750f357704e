#!/usr/bin/python3
"""The studio's edits on the largest map (1023 columns × 1024 rows) in
headless Chromium: how long each edit takes, the longest main-thread task
it brings (the page's long tasks, 50 ms and over), and the heap after 500
row steps.

Usage: studio_undo_bench.py SITE_DIR SOURCE_DIR [--repeat N] [--json FILE]

Each edit (a cell painted and a row added at zoom 1 and at zoom 1/4, a
rectangle of 40 × 60 filled, a row removed, a column added and removed, an
undo and a redo) runs N
times (default 5), each time waiting until the loader's check of it has
answered and two frames have been drawn: the figures are the call's own
time, the time until the check answered, and the longest task seen.
Then 500 row steps (a row added, a row removed, in turn, one task each),
and the heap after a garbage collection (JavaScript objects and the typed
arrays' stores, Runtime.getHeapUsage) before and after them.

Fails when the heap grew over 500 row steps by more than the undo's bound
(64 MB), or the undo holds more than it. MB here: 2^20 bytes.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser_test import Failure, Page, chromium_path  # noqa: E402

ROWS, COLS = 1024, 1023
ROW_STEPS = 500
BOUND = 64 << 20  # web/studio-undo.js MaxBytes
GAME = "/hopscape/system/studio/bench-largest/largest.agm"

# The level: ground, a start, a goal, a few blocks and decor; every file
# the sample names beside it.
MAKE_LEVEL = """(async () => {
  const FS = studioTest.module.FS, rows = %d, cols = %d, dir = '%s';
  const lines = ['"Largest","1023 x 1024","tiles.png"', `2400,6,${rows},${cols}`,
    '"jump.wav","stomp.wav","clear.wav","over.wav","bgm.mid"'];
  for (let r = 0; r < rows; r++) {
    let s = '';
    for (let c = 0; c < cols; c++) {
      let code = r >= rows - 3 || c === 0 || c === cols - 1 ? 2 : 0;
      if (r === rows - 4 && c === 2) code = 1;
      else if (r === rows - 4 && c === cols - 3) code = 6;
      else if (r %% 7 === 3 && c %% 11 < 4) code = 2;
      else if (r %% 13 === 5 && c %% 17 === 0) code = 10;
      s += String(code).padStart(2, '0');
    }
    lines.push(s);
  }
  FS.mkdirTree(dir);
  FS.writeFile(`${dir}/largest.agm`, new TextEncoder().encode(lines.join('\\r\\n') + '\\r\\n'));
  for (const f of ['tiles.png', 'jump.wav', 'stomp.wav', 'clear.wav', 'over.wav', 'bgm.mid']) {
    FS.writeFile(`${dir}/${f}`, FS.readFile(`/hopscape/games/sample/${f}`));
  }
  return studioTest.openPath(`${dir}/largest.agm`);
})()"""

# Long tasks as the page sees them.
OBSERVE = """(() => {
  window.benchLong = [];
  new PerformanceObserver((l) => { for (const e of l.getEntries()) benchLong.push([e.startTime, e.duration]); })
    .observe({ type: 'longtask', buffered: true });
})()"""

# One edit: its call timed, then until its check has answered and two frames
# are drawn; the longest task since it began.
EDIT = """(async () => {
  const T = studioTest, checks = T.checks.length;
  await new Promise((r) => setTimeout(r, 0));
  const t0 = performance.now();
  (() => { %s })();
  const call = performance.now() - t0;
  while (T.checks.length === checks) await new Promise((r) => setTimeout(r, 5));
  const checked = performance.now() - t0;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await new Promise((r) => setTimeout(r, 20));
  const longest = Math.max(0, ...benchLong.filter(([s]) => s >= t0 - 1).map(([, d]) => d));
  return { call, checked, longest };
})()"""

EDITS = [  # (name, before it, the edit on T, after it): the map as it was after each run
    ("paint a cell", None, "T.setTool('paint'); T.setCode(3); T.applyAt(500, 500)", "T.undo()"),
    ("fill 40 × 60", None, "T.setCode(10); T.fillRect(200, 100, 239, 159)", "T.undo()"),
    ("add a row", None, "T.select(600, 10); T.addRow()", "T.undo()"),
    ("remove a row", None, "T.select(600, 10); T.removeRow()", "T.undo()"),
    # 1023 columns is the most: one goes before one comes.
    ("add a column", "T.select(10, 600); T.removeColumn()", "T.addColumn()", "T.undo(); T.undo()"),
    ("remove a column", None, "T.select(10, 600); T.removeColumn()", "T.undo()"),
    ("undo (a column back)", "T.select(10, 600); T.removeColumn()", "T.undo()", None),
    ("redo (a column removed)", None, "T.redo()", "T.undo()"),
]

ROW_STEPS_JS = """(async () => {
  const T = studioTest;
  const t0 = performance.now();
  for (let i = 0; i < %d; i++) {
    if (i %% 2 === 0) { T.select(100 + (i %% 300), 0); T.addRow(); } else T.removeRow();
    await new Promise((r) => setTimeout(r, 0));
  }
  const seconds = (performance.now() - t0) / 1000;
  const checks = T.checks.length;
  while (T.checks.length === checks) await new Promise((r) => setTimeout(r, 10));
  const longest = Math.max(0, ...benchLong.filter(([s]) => s >= t0).map(([, d]) => d));
  return { seconds, longest, undoBytes: T.undoBytes, rows: T.game.model.map.rows };
})()"""


def heap(page):
    page.call("HeapProfiler.collectGarbage")
    u = page.call("Runtime.getHeapUsage")
    return u["usedSize"] + u.get("backingStorageSize", 0), u


def mb(n):
    return f"{n / (1 << 20):.1f} MB"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("site")
    ap.add_argument("source")
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--json")
    args = ap.parse_args()
    chromium = chromium_path()
    if not chromium:
        print("SKIPPED: chromium is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="hopscape-bench-studio.")
    server = subprocess.Popen([sys.executable, os.path.join(args.source, "scripts/web-serve.py"), args.site],
                              stdout=subprocess.PIPE, text=True)
    base = server.stdout.readline().strip()
    page = None
    try:
        page = Page(chromium, os.path.join(work, "profile"), open(os.path.join(work, "chromium.log"), "w"))
        page.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
        page.call("HeapProfiler.enable")
        page.call("Page.navigate", url=f"{base}studio.html")
        page.wait_for("typeof studioTest === 'object' && studioTest.ready && studioTest.checks.length > 0",
                      "the studio")
        # A long playtest would share the two cores with the edits.
        page.eval("""(() => { const b = document.getElementById('budget-seconds'); b.value = '1';
            b.dispatchEvent(new Event('change')); })()""")
        checks = page.eval("studioTest.checks.length")
        if not page.eval(MAKE_LEVEL % (ROWS, COLS, os.path.dirname(GAME))):
            raise Failure("the level did not open")
        page.wait_for(f"studioTest.checks.length > {checks}", "the level checked")
        if not page.eval("studioTest.checked.ok"):
            raise Failure(f"the loader refuses the level: {page.eval('studioTest.checked.failure')}")
        page.eval(OBSERVE)
        results = {}
        for name, setup, js, back in EDITS:
            runs = []
            for _ in range(args.repeat):
                if setup:
                    page.eval(EDIT % setup)
                runs.append(page.eval(EDIT % js))
                if back:
                    page.eval(EDIT % back)
            results[name] = runs
        if page.eval("studioTest.game.model.map.cols") != COLS or page.eval("studioTest.game.model.map.rows") != ROWS:
            raise Failure("the edits did not leave the map as it was")
        # The same cell painted with the whole map's quarter in view.
        page.eval("document.getElementById('zoom-out').click(); document.getElementById('zoom-out').click()")
        for name, js in (("paint a cell at zoom 1/4", "T.setTool('paint'); T.setCode(3); T.applyAt(500, 500)"),
                         ("add a row at zoom 1/4", "T.select(500, 500); T.addRow()")):
            runs = []
            for _ in range(args.repeat):
                runs.append(page.eval(EDIT % js))
                page.eval(EDIT % "T.undo()")
            results[name] = runs
        page.eval("document.getElementById('zoom-in').click(); document.getElementById('zoom-in').click()")

        print(f"{ROWS} rows × {COLS} columns, {args.repeat} runs each (median, max):")
        print(f"{'edit':28} {'call ms':>14} {'checked ms':>16} {'longest task ms':>18}")
        summary = {}
        for name, runs in results.items():
            cols = {}
            for key in ("call", "checked", "longest"):
                values = [r[key] for r in runs]
                cols[key] = (statistics.median(values), max(values))
            summary[name] = cols
            # The longest task: "-" for none of 50 ms or more.
            shown = {k: [f"{v:7.1f}" if v or k != "longest" else "      -" for v in cols[k]] for k in cols}
            print(f"{name:28} " + " ".join(" ".join(shown[k]).rjust(w)
                                           for k, w in (("call", 14), ("checked", 16), ("longest", 18))))

        before, _ = heap(page)
        steps = page.eval(ROW_STEPS_JS % ROW_STEPS)
        after, usage = heap(page)
        print(f"{ROW_STEPS} row steps: {steps['seconds']:.1f} s, longest task {steps['longest']:.0f} ms; "
              f"undo holds {mb(steps['undoBytes'])}")
        print(f"heap after a collection: before {mb(before)}, after {mb(after)} "
              f"(grew {mb(after - before)}; bound {mb(BOUND)}); {json.dumps(usage)}")
        if args.json:
            with open(args.json, "w") as f:
                json.dump({"edits": summary, "rowSteps": steps, "heapBefore": before, "heapAfter": after}, f, indent=1)
        if page.errors:
            raise Failure("errors in the browser console:\n  " + "\n  ".join(page.errors))
        if steps["undoBytes"] > BOUND:
            raise Failure(f"the undo holds {mb(steps['undoBytes'])}, over its bound")
        if after - before > BOUND:
            raise Failure(f"the heap grew {mb(after - before)} over {ROW_STEPS} row steps, over {mb(BOUND)}")
        print("PASS")
        return 0
    except Failure as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        if page:
            page.close()
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
