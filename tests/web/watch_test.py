#!/usr/bin/python3
"""A run watched in the page (?replay=ADDRESS): the run plays in the page's
program before its game opens and a notice says how it went, as the
library's Watch says it: a clear found by hopscape-solve plays in sync, the
same run with a check changed is said to have left its course, and a run
whose game is not where it says is found beside it (without asking the
site for the path it names, which would be a failed fetch); a folder
written by `publish-web.sh --run` links its run ("Watch the best run"),
which plays in sync from that link.

Each watched run is shown picture by picture as the runner plays it
(`hopscape-sim --replay`): the page's pass N during a run is the run's pass
N (from ?replay=, the page's first passes are the run's; from Watch, the
passes after the one in which W was pressed), and the verdict comes right
after the run's last pass. The best run the library's Watch plays is the
one the page itself kept, playing the solver's clear by keys: byte for byte
the runner's own for the same keys, but for where the game is.

Usage: watch_test.py SITE_DIR HOPSCAPE_SIM SOURCE_DIR (hopscape-solve is
taken from beside HOPSCAPE_SIM)
Exits 77 (skipped) when chromium or python3-websocket is missing.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import Failure, fresh, key_plan, web_test_main  # noqa: E402

IN_SYNC = "Best run played in sync"
LEFT = "Best run left its recorded course"


def serve_clear(site, work, sim, source):
    """The site with the sample game's copy in runs/sample/ and the solver's
    clear of it beside it (clear.hopscape-replay); returns (root, runs)."""
    root = os.path.join(work, "root")
    shutil.copytree(site, root)
    runs = os.path.join(root, "runs", "sample")
    shutil.copytree(os.path.join(source, "games/sample"), runs)
    solve = os.path.join(os.path.dirname(sim), "hopscape-solve")
    subprocess.run([solve, "--out", "clear.hopscape-replay", "sample.agm"], cwd=runs, check=True,
                   capture_output=True)
    return root, runs


def serve(site, work, sim, source):
    """The site with a folder of runs beside the sample game's copy."""
    root, runs = serve_clear(site, work, sim, source)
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


def run_end(text):
    """The last pass of a run (its `end` line)."""
    return int(next(line for line in text.split("\n") if line.startswith("end ")).split()[1])


def replay_pictures(run, name, replay, passes):
    """The runner playing the run `replay` as a window plays it; its folder,
    with the pictures <folder>/<pass>.png."""
    d = run.sim_dir(name)
    args = [run.sim, "--program-dir", d, "--replay", replay]
    for p in passes:
        args += ["--screenshot", f"{p}={d}/{p}.png"]
    done = subprocess.run(args, env=run.env, capture_output=True, text=True)
    # 3: the run left its course, which some cases ask for.
    missing = [p for p in passes if not os.path.exists(f"{d}/{p}.png")]
    if done.returncode not in (0, 3) or missing:
        raise Failure(f"the runner could not play {replay}: {done.stderr.strip()} "
                      f"(no pictures at {missing})")
    return d


def same_run_pictures(t, what, ref, first, passes):
    """The canvas at page pass `first` + N is the runner's picture at the
    run's pass N, for each N of `passes`."""
    for n in passes:
        t.run.same_picture(f"{what} pass {n}", t.page.frame(first + n), f"{ref}/{n}.png")


def notice_pass(page, verdict):
    """The pass after which the page showed `verdict`."""
    return page.eval(f"hopscapeTest.notices.find((n) => n.text === {json.dumps(verdict)}).pass")


def check_replay_address(t):
    """?replay=: the run's passes are the page's first ones, picture for
    picture the runner's; its verdict follows its last pass played."""
    runs = os.path.join(t.root, "runs", "sample")
    clear = open(os.path.join(runs, "clear.hopscape-replay"), encoding="utf-8").read()
    clear_end = run_end(clear)
    # The check broken (the second) is not met: the run stops at its pass.
    broken_at = [int(line.split()[1]) for line in clear.split("\n") if line.startswith("check ")][1]
    cases = [  # (run, verdict, passes compared, the pass the verdict follows)
        # Early, midway, and the last pass, which ends the run.
        ("clear.hopscape-replay", IN_SYNC, [30, clear_end // 2, clear_end], clear_end),
        ("broken.hopscape-replay", LEFT, [broken_at // 2, broken_at], broken_at),
        ("moved.replay", IN_SYNC, [clear_end // 2, clear_end], clear_end),
    ]
    for name, verdict, passes, verdict_after in cases:
        ref = replay_pictures(t.run, f"replay-{name}", os.path.join(runs, name), passes)
        t.page.open(f"{t.base}index.html?replay=runs/sample/{name}", capture=passes,
                    until=(f"typeof hopscapeTest === 'object' && "
                           f"hopscapeTest.notices.some((n) => n.text === {json.dumps(verdict)})",
                           f"the notice '{verdict}' for {name}"))
        same_run_pictures(t, f"?replay={name}", ref, 0, passes)
        shown = notice_pass(t.page, verdict)
        if shown != verdict_after:
            raise Failure(f"{name}: '{verdict}' came after pass {shown}, not after the run's "
                          f"pass {verdict_after}")
        # Then the run's game is open on its title screen, for the person to play.
        shown = t.page.eval("hopscapeTest.pass")
        t.page.wait_pass(shown + 20)
        print(f"ok: {name}: '{verdict}' after its pass {verdict_after}, then its game plays")


# The solver's clear played by keys on the page from this pass on (the page
# presses keys from its second pass); then the library (F2), and W.
KEYS_FROM = 10
LIBRARY_AT = 520
WATCH_AT = 540
GAME_SEED = "1"  # the solver's


def check_watch(t, clear):
    """The page keeps the best run of a clear played by keys, as the runner
    does; the library's W plays it picture for picture as the runner plays
    that file, and says it played in sync right after its last pass."""
    page, run = t.page, t.run
    played = [(int(n) + KEYS_FROM, key, word == "down") for n, word, key in
              (line.split() for line in clear.split("\n")
               if re.fullmatch(r"[0-9]+ (down|up) \S+", line))]
    keys = played + key_plan((LIBRARY_AT, "F2"), (WATCH_AT, "W"))
    # The runner's best run of the same keys.
    kept = run.sim_dir("kept")
    script = os.path.join(kept, "keys.txt")
    with open(script, "w") as f:
        f.writelines(f"{n} {'down' if down else 'up'} {key}\n" for n, key, down in sorted(
            keys, key=lambda k: k[0]) if n < LIBRARY_AT)
    subprocess.run([run.sim, "--program-dir", kept, "--command-line", run.game, "--seed", GAME_SEED,
                    "--input", script, "--frames", str(LIBRARY_AT), "--library"],
                   check=True, env=run.env)
    sha = hashlib.sha256(open(run.game, "rb").read()).hexdigest()
    expected = open(os.path.join(kept, "system", "library", f"{sha}.replay"), encoding="utf-8").read()
    end = run_end(expected)
    passes = [30, end // 2, end]

    fresh(page, t.base)
    page.open(f"{t.base}index.html?seed={GAME_SEED}", capture=[WATCH_AT + n for n in passes],
              keys=keys,
              until=(f"typeof hopscapeTest === 'object' && "
                     f"hopscapeTest.notices.some((n) => n.text === {json.dumps(IN_SYNC)})",
                     "the best run kept on the page to be watched in sync"))
    best = page.read_file(f"/hopscape/system/library/{sha}.replay")
    if best is None:
        raise Failure("the page kept no best run of the clear")
    best = best.decode("utf-8")

    def elsewhere(text):
        return re.sub(r"(?m)^game .*$", "game -", text)
    if elsewhere(best) != elsewhere(expected):
        raise Failure(f"the page's best run differs from the runner's for the same keys:\n{best}")
    print("ok: the page kept the clear's best run, the runner's but for its game's place")
    # Played by the runner from a folder holding the run beside its game.
    watched = os.path.join(t.work, "watched")
    shutil.copytree(os.path.join(t.source, "games/sample"), watched)
    open(os.path.join(watched, "best.replay"), "w", encoding="utf-8").write(best)
    ref = replay_pictures(run, "watched", os.path.join(watched, "best.replay"), passes)
    same_run_pictures(t, "Watch on the library screen", ref, WATCH_AT, passes)
    shown = notice_pass(page, IN_SYNC)
    if shown != WATCH_AT + end:
        raise Failure(f"'{IN_SYNC}' came after pass {shown}: not right after the watched run's "
                      f"{end} passes from pass {WATCH_AT}")
    print(f"ok: W at pass {WATCH_AT} played the best run's {end} passes in sync")


def checks(t):
    check_replay_address(t)
    link = published_link(t.root)
    t.page.open(f"{t.base}published/index.html?replay={link}",
                until=(f"typeof hopscapeTest === 'object' && "
                       f"hopscapeTest.notices.some((n) => n.text === {json.dumps(IN_SYNC)})",
                       "the published run played in sync from its link"))
    print(f"ok: the published page's link ?replay={link} plays its run in sync")
    check_watch(t, open(os.path.join(t.root, "runs", "sample", "clear.hopscape-replay"),
                        encoding="utf-8").read())


def main():
    site, sim, source = (os.path.abspath(a) for a in sys.argv[1:4]) if len(sys.argv) == 4 else ("", "", "")
    return web_test_main(__doc__, "hopscape-web-watch.", checks,
                         serve=lambda s, w: serve(s, w, sim, source))


if __name__ == "__main__":
    sys.exit(main())
