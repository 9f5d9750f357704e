#!/usr/bin/env python3
"""Writes random one-level games with walkers and bouncers, for the playtester.

Usage:  python3 tools/make_enemy_levels.py OUT_DIR [COUNT] [FIRST_SEED]

The levels are drawn like the solver tests' random open levels (a walled room,
a floor three blocks deep, bumps on the floor, ledges in the air, the start on
the left and the goal on the right), with enemies added: walkers on the floor
and the ledges, bouncers in the air, and now and then a wall, hazard cells or a
short clock in the way, so that some levels have no clear and others need a
stomp to climb. The same seed always gives the same level.
"""
import os
import random
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CODES = {".": "00", "P": "01", "#": "02", "H": "03", "B": "04", "W": "05", "G": "06"}


def level(seed):
    rnd = random.Random(seed)
    cols = 24 + rnd.randrange(12)
    rows = [["."] * cols for _ in range(12)]
    for row in rows:
        row[0] = row[-1] = "#"
    for r in (0, 9, 10, 11):
        rows[r] = ["#"] * cols
    for c in range(6, cols - 6):
        if rnd.randrange(5) == 0:
            rows[8][c] = "#"
        if rnd.randrange(6) == 0:
            rows[4 + rnd.randrange(2)][c] = "#"
    rows[8][4] = "P"
    rows[8][cols - 5] = "G"
    # Something in the way now and then: a wall of some height between start
    # and goal, or hazard cells on the floor.
    obstacle = rnd.randrange(4)
    if obstacle == 1:
        c = cols // 2 + rnd.randrange(-3, 4)
        for r in range(8 - rnd.randrange(2, 7), 9):
            rows[r][c] = "#"
    elif obstacle == 2:
        c = 7 + rnd.randrange(cols - 16)
        for k in range(rnd.randrange(1, 4)):
            rows[8][c + k] = "H"
    # Walkers stand on solid ground; bouncers fly in the open.
    free = [(r, c) for r in range(1, 9) for c in range(6, cols - 6) if rows[r][c] == "."]
    rnd.shuffle(free)
    walkers = 1 + rnd.randrange(3)
    bouncers = rnd.randrange(3)
    for r, c in free:
        if walkers and rows[r + 1][c] == "#":
            rows[r][c] = "W"
            walkers -= 1
        elif bouncers and r < 7 and rows[r + 1][c] != "W":
            rows[r][c] = "B"
            bouncers -= 1
    time_limit = rnd.choice([150, 300, 600, 1500, 3000])
    return time_limit, ["".join(r) for r in rows]


def write(out, seed):
    time_limit, rows = level(seed)
    name = "enemies%03d" % seed
    lines = ['"%s","","art\\sheet.png"' % name, "%d,6,%d,%d" % (time_limit, len(rows), len(rows[0]))]
    lines.append('"jump.wav","stomp.wav","clear.wav","over.wav","song.mid"')
    lines += ["".join(CODES[ch] for ch in row) for row in rows]
    with open(os.path.join(out, name + ".agm"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    os.makedirs(os.path.join(out, "art"), exist_ok=True)
    shutil.copyfile(os.path.join(ROOT, "tests", "fixtures", "games", "art", "sheet.png"),
                    os.path.join(out, "art", "sheet.png"))
    for seed in range(first, first + count):
        write(out, seed)


if __name__ == "__main__":
    main()
