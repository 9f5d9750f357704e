#!/usr/bin/python3
"""A run watched in the page (?replay=ADDRESS): the run plays in the page's
program before its game opens and a notice says how it went, as the
library's Watch says it: a clear found by hopscape-solve plays in sync, the
same run with a check changed is said to have left its course, and a run
whose game is not where it says is found beside it (without asking the
site for the path it names, which would be a failed fetch); a folder
written by `publish-web.sh --run` links its run ("Watch the best run"),
which plays in sync from that link.

Usage: watch_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR (hopscape-solve is
taken from beside HOPSCAPE_SIM)
Exits 77 (skipped) when chromium or python3-websocket is missing.
"""
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import Failure, web_test_main  # noqa: E402

IN_SYNC = "Best run played in sync"
LEFT = "Best run left its recorded course"


def serve(site, work, sim, source):
    """The site with a folder of runs beside the sample game's copy."""
    root = os.path.join(work, "root")
    shutil.copytree(site, root)
    runs = os.path.join(root, "runs", "sample")
    shutil.copytree(os.path.join(source, "games/sample"), runs)
    solve = os.path.join(os.path.dirname(sim), "hopscape-solve")
    subprocess.run([solve, "--out", "clear.hopscape-replay", "sample.agm"], cwd=runs, check=True,
                   capture_output=True)
    lines = open(os.path.join(runs, "clear.hopscape-replay"), encoding="utf-8").read().split("\n")
    # The same run with its second check's first group changed.
    checks = [i for i, line in enumerate(lines) if line.startswith("check ")]
    word, at, digest = lines[checks[1]].split(" ", 2)
    lines_broken = list(lines)
    lines_broken[checks[1]] = f"{word} {at} {'0' * 8}{digest[8:]}"
    open(os.path.join(runs, "broken.hopscape-replay"), "w", encoding="utf-8").write("\n".join(lines_broken))
    # A run that names its game where the author had it.
    lines_moved = ["game /home/author/levels/sample.agm" if line.startswith("game ") else line for line in lines]
    open(os.path.join(runs, "moved.replay"), "w", encoding="utf-8").write("\n".join(lines_moved))
    # The same run published with its game, served below the site.
    subprocess.run(["bash", os.path.join(source, "scripts/publish-web.sh"),
                    os.path.join(source, "games/sample/sample.agm"), os.path.join(root, "published"),
                    "--run", os.path.join(runs, "moved.replay")],
                   check=True, capture_output=True, env={**os.environ, "HOPSCAPE_SITE": site, "HOPSCAPE_SIM": sim})
    return root


def published_link(root):
    """The published page's link to its run, and the run it copied."""
    page = open(os.path.join(root, "published", "index.html"), encoding="utf-8").read()
    link = re.search(r'<a id="watch-run" class="button" href="\?replay=([^"]+)" data-text="watchBest">'
                     r'Watch the best run</a>', page)
    if not link:
        raise Failure("the published page has no 'Watch the best run' link")
    copied = open(os.path.join(root, "published", "sample", "moved.replay"), encoding="utf-8").read()
    if "\ngame sample.agm\n" not in copied:
        raise Failure("the published run does not name its game beside it")
    return link.group(1)


def checks(t):
    for run, verdict in (("clear.hopscape-replay", IN_SYNC), ("broken.hopscape-replay", LEFT),
                         ("moved.replay", IN_SYNC)):
        t.page.open(f"{t.base}index.html?replay=runs/sample/{run}",
                    until=(f"typeof hopscapeTest === 'object' && "
                           f"hopscapeTest.notices.some((n) => n.text === {json.dumps(verdict)})",
                           f"the notice '{verdict}' for {run}"))
        # Then the run's game is open on its title screen, for the person to play.
        shown = t.page.eval("hopscapeTest.pass")
        t.page.wait_pass(shown + 20)
        print(f"ok: {run}: '{verdict}', then its game plays")
    link = published_link(t.root)
    t.page.open(f"{t.base}published/index.html?replay={link}",
                until=(f"typeof hopscapeTest === 'object' && "
                       f"hopscapeTest.notices.some((n) => n.text === {json.dumps(IN_SYNC)})",
                       "the published run played in sync from its link"))
    print(f"ok: the published page's link ?replay={link} plays its run in sync")


def main():
    site, sim, source = (os.path.abspath(a) for a in sys.argv[1:4]) if len(sys.argv) == 4 else ("", "", "")
    return web_test_main(__doc__, "hopscape-web-watch.", checks,
                         serve=lambda s, w: serve(s, w, sim, source))


if __name__ == "__main__":
    sys.exit(main())
