#!/usr/bin/python3
"""Saves and settings kept in the browser's storage, in headless Chromium,
checked against the headless runner: two tabs of one browser (one plays, the
other waits, is hidden, then plays here) lose nothing of either; a tab closed
at once after the save notice keeps the save; a store whose writes fail says
so on the page, keeps the old save, and the game plays on.

Usage: keep_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR
Exits 77 (skipped) when chromium or python3-websocket is missing.
HOPSCAPE_WEB_KEEP=1 keeps the work folder after a passing run too.
"""
import base64
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import SEED, Failure, key_plan, web_test_main  # noqa: E402

SYSTEM = "/hopscape/system"

# Tab A: the options' sound switched off, a round started, the player run
# right, the round saved (its notice at about pass 262).
A_KEYS = key_plan((20, "DOWN"), (30, "DOWN"), (55, "SPACE"), (90, "SPACE"), (110, "DOWN"),
                  (120, "DOWN"), (140, "SPACE"), (160, "UP"), (170, "UP"), (185, "SPACE"),
                  (260, "R")) + [(210, "RIGHT", True), (240, "RIGHT", False)]
A_PASSES = 300
# Tab B, after A: the game speed set to 90 % on the F1 screen, then a round.
B_KEYS = key_plan((20, "F1"), (30, "UP"), (40, "UP"), (50, "UP"), (60, "RIGHT"), (70, "ESCAPE"),
                  (90, "SPACE"))
B_PASSES = 150
# One round saved twice: at pass 90 and, after running on, at 150.
SAVE_KEYS = key_plan((20, "SPACE"), (90, "R"), (150, "R")) + \
    [(40, "RIGHT", True), (70, "RIGHT", False), (110, "RIGHT", True), (130, "RIGHT", False)]


def stored(page):
    """The browser's stored system folder (IndexedDB): path -> bytes of each
    file, read by the page without its program."""
    files = page.eval("""new Promise((resolve, reject) => {
        const r = indexedDB.open('/hopscape/system');
        r.onerror = () => reject(r.error);
        r.onsuccess = () => {
            const db = r.result;
            if (!db.objectStoreNames.contains('FILE_DATA')) return resolve({});
            const out = {};
            const c = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
            c.onsuccess = () => {
                const cur = c.result;
                if (!cur) { db.close(); return resolve(out); }
                const v = cur.value;
                if (v.contents) {
                    let s = '';
                    const bytes = new Uint8Array(v.contents.buffer, v.contents.byteOffset, v.contents.length);
                    for (const b of bytes) s += String.fromCharCode(b);
                    out[cur.key] = btoa(s);
                }
                cur.continue();
            };
        };
    })""")
    return {k: base64.b64decode(v) for k, v in files.items()}


def finish(tab):
    """Closes a tab, whose browser console must show no error."""
    errors = tab.errors
    tab.close_tab()
    if errors:
        raise Failure("errors in the browser console:\n  " + "\n  ".join(errors))


def read(path):
    return open(path, "rb").read()


def library_count(text, field):
    for line in text.decode("utf-8").splitlines():
        if line.startswith(field + "="):
            return int(line.split("=", 1)[1])
    return None


def check_two_tabs(t, url):
    page, run = t.page, t.run
    sav = "Hopscape Sample.sav"
    # The runner's tab A: its save and settings file (written as it closes).
    a_ref = run.reference("tab-a", A_KEYS, [A_PASSES + 1], events=[(A_PASSES, "close")])
    if read(f"{a_ref}/system/config.dat").split(b",")[0] != b"#FALSE#":
        raise Failure("the runner's tab A did not switch the sound off: the key plan is off")

    # A plays, saves, switches the sound off.
    page.open(url, keys=A_KEYS)
    page.wait_for(f"hopscapeTest.pass >= {A_PASSES} && hopscapeTest.savesKept > 0", "tab A's save")
    before = stored(page)
    if before.get(f"{SYSTEM}/{sav}") != read(f"{a_ref}/system/{sav}"):
        raise Failure("tab A's stored save is not the runner's")

    # B opens: it waits, says why, and starts nothing.
    b = page.new_tab()
    try:
        b.open(url, keys=B_KEYS, until=("typeof hopscapeTest === 'object' && hopscapeTest.tab === 'waiting'"
                                        " && !document.getElementById('other-tab').hidden", "tab B to wait"))
        said = b.eval("document.getElementById('other-tab').innerText")
        if "open in another tab" not in said or "Play here" not in said:
            raise Failure(f"the waiting tab says {said!r}")
        # B is hidden and shown again: nothing of A's is written over.
        b.eval("""(() => {
            let state = 'hidden';
            Object.defineProperty(document, 'visibilityState', { get: () => state, configurable: true });
            document.dispatchEvent(new Event('visibilitychange'));
            window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }));
            state = 'visible';
            document.dispatchEvent(new Event('visibilitychange'));
        })()""")
        if b.eval("hopscapeTest.pass") != 0 or stored(b) != before:
            raise Failure("the waiting tab started or changed the stored files")
        print(f"ok: a second tab waits ({said.splitlines()[0]!r}) and, hidden, writes nothing")

        # B plays here: A stores its files and stands still; B starts from them.
        b.eval("document.getElementById('play-here').click()")
        page.wait_for("hopscapeTest.tab === 'stood-still' && "
                      "!document.getElementById('other-tab').hidden", "tab A to stand still")
        b.wait_pass(B_PASSES)
        a_pass = page.eval("hopscapeTest.pass")
        b.wait_for("hopscapeTest.syncs > 0", "tab B's writes")
        if page.eval("hopscapeTest.pass") != a_pass:
            raise Failure("tab A plays on after handing over")
        b.wait_pass(B_PASSES + 5)  # its settings, written after a pass, are stored by then
        if b.read_file(f"{SYSTEM}/{sav}") != read(f"{a_ref}/system/{sav}"):
            raise Failure("tab B started without tab A's save")
    finally:
        finish(b)

    # A new tab finds A's save, A's settings, B's setting and both rounds.
    # (A, standing still, stays open; it holds nothing.)
    c = page.new_tab()
    c.open(url)
    files = stored(c)
    finish(c)
    if files.get(f"{SYSTEM}/{sav}") != read(f"{a_ref}/system/{sav}"):
        raise Failure("the new tab has not tab A's save")
    if files.get(f"{SYSTEM}/config.dat") != read(f"{a_ref}/system/config.dat"):
        raise Failure(f"the new tab's settings are {files.get(f'{SYSTEM}/config.dat')!r}, "
                      f"tab A's {read(f'{a_ref}/system/config.dat')!r}")
    if b"speed=90" not in files.get(f"{SYSTEM}/comfort.ini", b""):
        raise Failure(f"tab B's game speed was lost: {files.get(f'{SYSTEM}/comfort.ini')!r}")
    started = library_count(files.get(f"{SYSTEM}/library/library.txt", b""), "started")
    if started != 2:
        raise Failure(f"the library counts {started} rounds started, not A's and B's 2")
    print("ok: two tabs: a new tab has A's save and settings, B's setting and both rounds")


def check_closed_after_save(t, url):
    """Nothing more happens in the tab once the save notice shows (as if it
    were closed then): the save is stored already."""
    page, run = t.page.new_tab(), t.run
    page.call("Storage.clearDataForOrigin", origin=t.base.rstrip("/"), storageTypes="all")
    keys = key_plan((20, "SPACE"), (90, "R")) + [(40, "RIGHT", True), (70, "RIGHT", False)]
    page.open(url, keys=keys, plan={"stopAfterSave": True},
              until=("typeof hopscapeTest === 'object' && hopscapeTest.stoppedAt > 0", "the save notice"))
    stopped = page.eval("hopscapeTest.stoppedAt")
    picture = page.frame(stopped)
    finish(page)
    ref = run.reference("closed", keys, [stopped])
    run.same_picture("the save notice", picture, f"{ref}/{stopped}.png")
    again = t.page.new_tab()
    again.call("Page.navigate", url=t.base)
    again.wait_for("document.readyState === 'complete'", "a page of the site")
    saved = stored(again).get(f"{SYSTEM}/Hopscape Sample.sav")
    finish(again)
    if saved != read(f"{ref}/system/Hopscape Sample.sav"):
        raise Failure(f"a tab closed at the save notice (pass {stopped}) lost the save")
    print(f"ok: a tab closed as the save notice shows (pass {stopped}) keeps the save")


def check_failing_store(t, url):
    """Writes that fail from pass 120 on (a stubbed storage): the second
    save's failure is named on the page, the first save stays stored, and the
    game plays on as the runner's."""
    page, run = t.page.new_tab(), t.run
    page.call("Storage.clearDataForOrigin", origin=t.base.rstrip("/"), storageTypes="all")
    stub = page.call("Page.addScriptToEvaluateOnNewDocument", source="""
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...args) {
            if (window.hopscapeTest && hopscapeTest.pass >= 120) {
                throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
            }
            return put.apply(this, args);
        };""")
    try:
        page.open(url, capture=[200], keys=SAVE_KEYS)
        page.wait_for("hopscapeTest.notKept.length > 0", "the failed write")
        line = page.eval("(() => { const e = document.getElementById('not-kept');"
                         " return e.hidden ? '' : e.textContent; })()")
        if "Hopscape Sample.sav" not in line or "QuotaExceededError" not in line:
            raise Failure(f"the failed write shows {line!r}")
        if page.eval("hopscapeTest.persistAsked") != 1:
            raise Failure("navigator.storage.persist() was not asked once at the first save")
        first = run.reference("first-save", SAVE_KEYS, [119])
        played = run.reference("saved-twice", SAVE_KEYS, [200])
        run.same_picture("play goes on after a failed save", page.frame(200), f"{played}/200.png")
    finally:
        page.call("Page.removeScriptToEvaluateOnNewDocument", identifier=stub["identifier"])
    finish(page)
    again = t.page.new_tab()
    again.call("Page.navigate", url=t.base)
    again.wait_for("document.readyState === 'complete'", "a page of the site")
    saved = stored(again).get(f"{SYSTEM}/Hopscape Sample.sav")
    finish(again)
    if saved != read(f"{first}/system/Hopscape Sample.sav"):
        raise Failure("the save kept before the failed write is gone or changed")
    print(f"ok: a failed write says {line!r}; the first save stays")


def all_checks(t):
    url = f"{t.base}index.html?seed={SEED}"
    check_two_tabs(t, url)
    check_closed_after_save(t, url)
    check_failing_store(t, url)


def main():
    return web_test_main(__doc__, "hopscape-web-keep.", all_checks)


if __name__ == "__main__":
    sys.exit(main())
