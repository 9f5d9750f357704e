#!/usr/bin/env python3
"""How many random levels with walkers and bouncers the playtester decides.

Usage:  bench/solve_levels.py [BUILD_DIR] [COUNT] [BUDGET_SECONDS] [FIRST_SEED]
        (defaults: build 20 60 1)

Writes COUNT levels with tools/make_enemy_levels.py into a temporary folder,
solves the folder with BUILD_DIR/hopscape-solve --json --budget BUDGET (two
games at a time, each on two threads), and prints each game's verdict, time
and the memory of its searches, then how many were decided, the longest
time, the largest search memory and the whole process's peak memory.
"""
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    count = sys.argv[2] if len(sys.argv) > 2 else "20"
    budget = sys.argv[3] if len(sys.argv) > 3 else "60"
    first = sys.argv[4] if len(sys.argv) > 4 else "1"
    solve = os.path.join(build, "hopscape-solve")
    with tempfile.TemporaryDirectory(prefix="hopscape-levels-") as folder:
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_enemy_levels.py"), folder,
                        count, first], check=True)
        started = time.monotonic()
        run = subprocess.run([solve, "--json", "--budget", budget, folder], capture_output=True,
                             text=True)
        wall = time.monotonic() - started
    games = []
    for line in run.stdout.splitlines():
        o = json.loads(line)
        if "summary" not in o:
            games.append(o)
    print("%-16s %-13s %8s %10s %8s %s" % ("level", "verdict", "seconds", "states", "peak MB",
                                           "limit"))
    for g in games:
        print("%-16s %-13s %8.1f %10d %8d %s" % (os.path.basename(g["game"]), g["verdict"],
                                                g["seconds"], g["states"], g["peak_memory_mb"],
                                                g["limit"] or ""))
    decided = sum(g["verdict"] in ("clear", "no-clear") for g in games)
    rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
    print("decided %d of %d (%d clear, %d no clear); longest %.1f s; largest search memory %d MB; "
          "process peak %d MB; wall %.0f s; budget %s s" %
          (decided, len(games), sum(g["verdict"] == "clear" for g in games),
           sum(g["verdict"] == "no-clear" for g in games), max(g["seconds"] for g in games),
           max(g["peak_memory_mb"] for g in games), rss, wall, budget))


if __name__ == "__main__":
    main()
