#!/usr/bin/env python3
"""Draws the bundled sample game's tile sheet and writes its game file.

Run from the repository root:  python3 tools/make_sample_game.py
Writes games/sample/tiles.png, games/sample/sample.agm and its skin-look twin
games/sample/sample_skin.agm (the same game, its menus drawn from skin
pieces). The sound files named by the game files are made separately.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png import Canvas, mix  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KEY = (255, 0, 255)  # marks transparent sprite pixels while drawing; never a real colour

# Colours
SKY = (122, 186, 240)
SKY_LIGHT = (150, 204, 246)
INK = (28, 24, 48)
WHITE = (250, 250, 250)
SKIN = (255, 212, 168)
CAP = (226, 52, 60)
CAP_DARK = (160, 30, 44)
SHIRT = (64, 112, 220)
SHIRT_DARK = (40, 72, 160)
SHOE = (96, 56, 32)
STONE = (176, 124, 84)
STONE_LIGHT = (214, 164, 116)
STONE_DARK = (118, 78, 52)
GRASS = (84, 180, 72)
GRASS_DARK = (50, 130, 52)
DIRT = (140, 96, 62)
DIRT_DARK = (112, 74, 48)
GOLD = (255, 204, 48)
STEEL = (200, 206, 220)
STEEL_DARK = (110, 116, 134)

CELL = 32
SHEET_CELLS = 28  # cells 0..27 at y 0: sprites, tiles, decor codes 10..22
SHEET_W, SHEET_H = SHEET_CELLS * CELL, 64 + 224


# ---- Sprites: drawn on a KEY background, split into image and mask -----------

def sprite():
    return Canvas(CELL, CELL, KEY)


def player(facing, pose):
    """facing: -1 left, 1 right. pose: 'stand', 'walk', 'air', 'down'."""
    s = sprite()
    f = facing

    def fx(x):  # mirror for facing left
        return x if f > 0 else 31 - x

    # legs and shoes
    if pose == "stand":
        for lx in (12, 18):
            s.rect(lx, 24, lx + 3, 28, SHIRT_DARK)
            s.rect(lx - 1, 28, lx + 4, 30, SHOE)
    elif pose == "walk":
        s.polygon([(fx(11), 24), (fx(15), 24), (fx(11), 29), (fx(7), 29)], SHIRT_DARK)
        s.rect(min(fx(5), fx(10)), 28, max(fx(5), fx(10)), 30, SHOE)
        s.polygon([(fx(17), 24), (fx(21), 24), (fx(25), 29), (fx(21), 29)], SHIRT_DARK)
        s.rect(min(fx(21), fx(26)), 28, max(fx(21), fx(26)), 30, SHOE)
    elif pose == "air":
        s.rect(min(fx(11), fx(14)), 23, max(fx(11), fx(14)), 26, SHIRT_DARK)
        s.rect(min(fx(9), fx(13)), 26, max(fx(9), fx(13)), 28, SHOE)
        s.polygon([(fx(18), 23), (fx(22), 23), (fx(24), 30), (fx(20), 30)], SHIRT_DARK)
        s.rect(min(fx(20), fx(25)), 29, max(fx(20), fx(25)), 31, SHOE)
    if pose == "down":
        s.rect(11, 24, 14, 29, SHIRT_DARK)
        s.rect(17, 24, 20, 29, SHIRT_DARK)
        s.rect(9, 28, 14, 30, SHOE)
        s.rect(17, 28, 22, 30, SHOE)
        # body, arms up in dismay
        s.ellipse(16, 20, 7, 6, SHIRT)
        s.line(9, 17, 5, 9, SHIRT, 3)
        s.line(22, 17, 26, 9, SHIRT, 3)
        s.circle(5, 8, 2, SKIN)
        s.circle(26, 8, 2, SKIN)
        s.circle(16, 11, 7, SKIN)
        s.ellipse(16, 6, 8, 4, CAP)
        s.rect(8, 6, 23, 7, CAP_DARK)
        # crossed eyes
        for ex in (12, 19):
            s.line(ex - 1, 9, ex + 1, 11, INK)
            s.line(ex - 1, 11, ex + 1, 9, INK)
        s.rect(14, 14, 17, 15, INK)
        return s
    # body
    s.ellipse(16, 20, 7, 6, SHIRT)
    s.rect(13, 17, 18, 18, SHIRT_DARK)  # strap
    # arms
    if pose == "air":
        s.line(fx(20), 17, fx(25), 9, SHIRT, 3)
        s.circle(fx(25) + 0.5, 8.5, 2, SKIN)
        s.line(fx(11), 18, fx(7), 22, SHIRT, 3)
    elif pose == "walk":
        s.line(fx(20), 18, fx(24), 22, SHIRT, 3)
        s.circle(fx(24) + 0.5, 22.5, 2, SKIN)
        s.line(fx(12), 18, fx(8), 21, SHIRT, 3)
    else:
        s.line(fx(21), 17, fx(22), 22, SHIRT, 3)
        s.circle(fx(22) + 0.5, 23, 2, SKIN)
    # head and cap with its brim toward the facing side
    s.circle(16, 11, 7, SKIN)
    s.ellipse(16, 6, 8, 4, CAP)
    s.rect(min(fx(16), fx(26)), 6, max(fx(16), fx(26)), 8, CAP_DARK)
    s.rect(8, 6, 24, 6, CAP)
    s.circle(16, 4, 1.5, WHITE)
    # eye and mouth on the facing side
    s.rect(min(fx(23), fx(24)), 11, max(fx(23), fx(24)), 13, SKIN)  # nose
    s.rect(min(fx(20), fx(21)), 9, max(fx(20), fx(21)), 12, INK)
    s.rect(min(fx(19), fx(22)), 15, max(fx(19), fx(22)), 15, CAP_DARK)
    s.rect(min(fx(8), fx(9)), 9, max(fx(8), fx(9)), 13, (150, 90, 60))  # hair at the back
    return s


def bouncer():
    s = sprite()
    body = (160, 84, 210)
    light = (200, 140, 240)
    for i in range(8):  # spikes round the body
        import math
        a = i * math.pi / 4
        tip = (16 + 15 * math.cos(a), 16 + 15 * math.sin(a))
        l = (16 + 9 * math.cos(a - 0.4), 16 + 9 * math.sin(a - 0.4))
        r = (16 + 9 * math.cos(a + 0.4), 16 + 9 * math.sin(a + 0.4))
        s.polygon([l, tip, r], STEEL_DARK)
    s.circle(16, 16, 10, body)
    s.circle(13, 12, 4, light)
    for ex in (12, 20):
        s.circle(ex, 15, 3, WHITE)
        s.circle(ex + 0.5, 16, 1.5, INK)
    s.rect(12, 21, 20, 22, INK)
    return s


def walker(facing, stomped=False):
    s = sprite()
    shell = (214, 112, 40)
    shell_dark = (160, 72, 24)
    feet = (90, 50, 28)
    if stomped:
        s.ellipse(16, 27, 14, 4, shell)
        s.rect(4, 28, 28, 29, shell_dark)
        s.rect(6, 30, 10, 31, feet)
        s.rect(22, 30, 26, 31, feet)
        for ex in (12, 19):
            s.line(ex - 1, 25, ex + 1, 27, INK)
            s.line(ex - 1, 27, ex + 1, 25, INK)
        return s

    def fx(x):
        return x if facing > 0 else 31 - x

    s.ellipse(16, 18, 13, 10, shell)
    s.ellipse(16, 12, 9, 5, (236, 150, 70))
    for cx in (10, 16, 22):  # spots
        s.circle(cx, 15, 2, shell_dark)
    s.rect(4, 24, 28, 26, shell_dark)
    s.rect(min(fx(5), fx(11)), 27, max(fx(5), fx(11)), 30, feet)
    s.rect(min(fx(19), fx(25)), 27, max(fx(19), fx(25)), 30, feet)
    # eyes looking ahead
    for ex in (fx(18), fx(24)):
        s.ellipse(ex + 0.5, 19, 2.5, 3.5, WHITE)
        s.rect(ex + (1 if facing > 0 else -1), 19, ex + (1 if facing > 0 else -1), 21, INK)
    return s


def image_and_mask(s):
    img = Canvas(CELL, CELL)
    mask = Canvas(CELL, CELL, (255, 255, 255))
    for y in range(CELL):
        for x in range(CELL):
            c = s.get(x, y)
            if c != KEY:
                img.put(x, y, c)
                mask.put(x, y, (0, 0, 0))
    return img, mask


# ---- Tiles (opaque) -----------------------------------------------------------

def sky_tile():
    t = Canvas(CELL, CELL, SKY)
    # a faint diagonal shimmer so the menus' scrolling is visible
    for i in range(CELL):
        t.put(i, (i * 3) % CELL, SKY_LIGHT)
    t.put(6, 7, WHITE)
    t.put(22, 21, SKY_LIGHT)
    return t


def block_tile():
    t = Canvas(CELL, CELL, STONE)
    # two courses of bricks with mortar, offset, seamless when stacked
    mortar = STONE_DARK
    t.rect(0, 15, 31, 16, mortar)
    t.rect(0, 31, 31, 31, mortar)
    t.rect(15, 0, 16, 15, mortar)
    t.rect(0, 16, 0, 31, mortar)
    t.rect(31, 16, 31, 31, mortar)
    for (x0, x1, y0) in ((0, 14, 0), (17, 31, 0), (1, 30, 17)):
        t.rect(x0, y0, x1, y0, STONE_LIGHT)
        t.rect(x0, y0, x0, y0 + 12, STONE_LIGHT)
    for (x, y) in ((5, 6), (24, 9), (10, 23), (21, 26), (27, 20)):
        t.put(x, y, STONE_DARK)
    return t


def hazard_tile():
    t = sky_tile()
    for i in range(4):
        x0 = i * 8
        t.polygon([(x0, 32), (x0 + 4, 10), (x0 + 8, 32)], STEEL_DARK)
        t.polygon([(x0 + 1, 32), (x0 + 4, 13), (x0 + 4.5, 32)], STEEL)
        t.put(x0 + 4, 11, WHITE)
    t.rect(0, 29, 31, 31, (150, 40, 40))
    return t


def goal_tile():
    t = sky_tile()
    t.rect(8, 3, 10, 31, (240, 240, 240))
    t.rect(10, 3, 10, 31, (170, 170, 180))
    t.circle(9.5, 3, 2.5, GOLD)
    t.polygon([(11, 5), (28, 10), (11, 16)], GOLD)
    t.polygon([(11, 8), (22, 10), (11, 13)], (255, 236, 140))
    return t


def decor_tiles():
    tiles = []

    def cloud(left):
        t = sky_tile()
        off = 10 if left else -10
        t.ellipse(16 + off, 20, 16, 8, WHITE)
        t.circle(12 + off if left else 20 + off, 14, 8, WHITE)
        t.circle(22 + off if left else 10 + off, 12, 9, WHITE)
        t.rect(0, 26, 31, 27, SKY) if False else None
        t.ellipse(16 + off, 25, 15, 3, (220, 230, 245))
        return t

    tiles.append(cloud(True))  # 10 cloud, left half
    tiles.append(cloud(False))  # 11 cloud, right half

    t = sky_tile()  # 12 bush
    t.ellipse(16, 24, 15, 9, GRASS_DARK)
    t.circle(10, 20, 7, GRASS)
    t.circle(21, 19, 8, GRASS)
    t.circle(17, 24, 3, (120, 210, 100))
    tiles.append(t)

    for petal in ((230, 60, 80), (250, 210, 50)):  # 13, 14 flowers
        t = sky_tile()
        t.rect(15, 16, 16, 31, GRASS_DARK)
        t.ellipse(11, 24, 4, 2, GRASS)
        for (dx, dy) in ((0, -5), (5, 0), (0, 5), (-5, 0)):
            t.circle(16 + dx, 12 + dy, 3.5, petal)
        t.circle(16, 12, 3, (255, 240, 200) if petal[0] == 230 else (200, 110, 40))
        tiles.append(t)

    t = sky_tile()  # 15 grass tuft
    for x in range(2, 31, 4):
        t.polygon([(x - 2, 32), (x + (x % 3) - 1, 18 + (x * 7) % 9), (x + 2, 32)], GRASS if x % 8 else GRASS_DARK)
    tiles.append(t)

    t = sky_tile()  # 16 tree trunk
    t.rect(11, 0, 20, 31, (120, 76, 40))
    t.rect(11, 0, 13, 31, (150, 100, 56))
    t.rect(17, 8, 18, 14, (90, 56, 30))
    t.polygon([(6, 32), (11, 24), (11, 32)], (120, 76, 40))
    t.polygon([(26, 32), (20, 24), (20, 32)], (120, 76, 40))
    tiles.append(t)

    t = sky_tile()  # 17 tree crown
    t.circle(16, 18, 15, GRASS_DARK)
    t.circle(11, 13, 9, GRASS)
    t.circle(22, 15, 8, GRASS)
    t.circle(10, 11, 3, (130, 215, 110))
    t.rect(12, 28, 19, 31, (120, 76, 40))
    tiles.append(t)

    t = sky_tile()  # 18 fence
    wood = (236, 214, 170)
    for x in (3, 19):
        t.polygon([(x, 12), (x + 5, 7), (x + 10, 12), (x + 10, 31), (x, 31)], wood)
        t.rect(x + 9, 12, x + 10, 31, (190, 160, 120))
    t.rect(0, 16, 31, 19, wood)
    t.rect(0, 24, 31, 27, wood)
    tiles.append(t)

    t = sky_tile()  # 19 rock
    t.polygon([(2, 32), (6, 18), (14, 12), (24, 14), (30, 24), (31, 32)], (140, 140, 150))
    t.polygon([(8, 20), (14, 14), (20, 15), (12, 22)], (185, 185, 195))
    t.rect(2, 30, 31, 31, (100, 100, 110))
    tiles.append(t)

    t = sky_tile()  # 20 arrow sign
    t.rect(14, 14, 17, 31, (120, 76, 40))
    t.polygon([(3, 5), (22, 5), (29, 11), (22, 17), (3, 17)], (236, 214, 170))
    t.polygon([(7, 9), (17, 9), (17, 7), (22, 11), (17, 15), (17, 13), (7, 13)], (200, 60, 50))
    tiles.append(t)

    t = sky_tile()  # 21 mushroom
    t.rect(13, 20, 19, 31, (245, 235, 215))
    t.ellipse(16, 18, 13, 8, (220, 60, 60))
    t.rect(3, 18, 29, 20, sky_tile().get(0, 0)) if False else None
    for (x, y) in ((10, 14), (19, 12), (23, 17)):
        t.circle(x, y, 2.2, WHITE)
    tiles.append(t)

    t = Canvas(CELL, CELL, DIRT)  # 22 earth, below the ground line
    for (x, y) in ((4, 5), (13, 9), (25, 4), (8, 20), (20, 18), (28, 27), (15, 28), (2, 14)):
        t.rect(x, y, x + 2, y + 1, DIRT_DARK)
    t.put(18, 6, (170, 126, 86))
    t.put(27, 13, (170, 126, 86))
    tiles.append(t)
    return tiles


# ---- Lettering for the menu pictures -------------------------------------------

FONT = {
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    " ": ["00000"] * 7,
}


def letters(c, text, x, y, scale, fill, outline, shade=None):
    """Block letters with a 1-pixel-scaled outline and a drop shade."""
    def each(dx, dy, colour, grow):
        cx = x
        for ch in text:
            for r, row in enumerate(FONT[ch]):
                for k, bit in enumerate(row):
                    if bit == "1":
                        c.rect(cx + k * scale + dx - grow, y + r * scale + dy - grow,
                               cx + (k + 1) * scale - 1 + dx + grow, y + (r + 1) * scale - 1 + dy + grow,
                               colour)
            cx += 6 * scale
    if shade:
        each(3, 3, shade, 2)
    each(0, 0, outline, 2)
    each(0, 0, fill, 0)


def menu_scene(sheet, x0, title):
    """Sky, hills and clouds for a 224 x 224 menu picture at (x0, 64)."""
    c = Canvas(224, 224)
    draw_scene(c)
    sheet.blit(c, x0, 64)


def draw_scene(c):
    x0, y0 = 0, 0
    for y in range(224):
        col = mix((84, 150, 230), (180, 222, 250), y / 223)
        c.rect(x0, y0 + y, x0 + 223, y0 + y, col)
    for (cx, cy, r) in ((30, 110, 14), (50, 104, 18), (72, 112, 13), (170, 92, 12), (188, 86, 16), (206, 94, 11)):
        c.circle(x0 + cx, y0 + cy, r, WHITE)
    # hills
    c.ellipse(x0 + 40, y0 + 228, 110, 60, (96, 188, 92))
    c.ellipse(x0 + 200, y0 + 236, 110, 70, (72, 160, 76))
    c.rect(x0, y0 + 210, x0 + 223, y0 + 223, GRASS_DARK)


def panel(c, x0, y0, x1, y1):
    c.rect(x0 + 2, y0, x1 - 2, y1, INK)
    c.rect(x0, y0 + 2, x1, y1 - 2, INK)
    c.rect(x0 + 3, y0 + 2, x1 - 3, y1 - 2, (46, 64, 120))
    c.rect(x0 + 2, y0 + 3, x1 - 2, y1 - 3, (46, 64, 120))
    c.rect(x0 + 3, y0 + 3, x1 - 3, y0 + 4, (90, 110, 170))


def scaled(c, s, x, y, k):
    for sy in range(CELL):
        for sx in range(CELL):
            col = s.get(sx, sy)
            if col != KEY:
                c.rect(x + sx * k, y + sy * k, x + sx * k + k - 1, y + sy * k + k - 1, col)


def title_picture(c):
    x0, y0 = 0, 64
    menu_scene(c, x0, True)
    letters(c, "HOPSCAPE", x0 + 14, y0 + 16, 4, GOLD, INK, (40, 60, 120))
    letters(c, "SAMPLE", x0 + 76, y0 + 56, 2, WHITE, INK)
    panel(c, x0 + 66, y0 + 114, x0 + 180, y0 + 219)
    scaled(c, player(1, "air"), x0 + 2, y0 + 120, 2)
    scaled(c, walker(-1), x0 + 188, y0 + 176, 1)
    scaled(c, bouncer(), x0 + 188, y0 + 128, 1)


def options_picture(c):
    x0, y0 = 224, 64
    menu_scene(c, x0, False)
    letters(c, "HOPSCAPE", x0 + 64, y0 + 14, 2, GOLD, INK)
    # speaker and note, the two switches of this screen
    c.rect(x0 + 70, y0 + 44, x0 + 80, y0 + 60, INK)
    c.polygon([(x0 + 80, y0 + 44), (x0 + 94, y0 + 34), (x0 + 94, y0 + 70), (x0 + 80, y0 + 60)], INK)
    c.rect(x0 + 72, y0 + 46, x0 + 78, y0 + 58, STEEL)
    c.polygon([(x0 + 82, y0 + 46), (x0 + 92, y0 + 39), (x0 + 92, y0 + 65), (x0 + 82, y0 + 58)], STEEL)
    for r in (6, 11):
        for a in range(-40, 41, 8):
            import math
            t = math.radians(a)
            c.rect(x0 + 96 + r * math.cos(t), y0 + 52 + r * math.sin(t),
                   x0 + 97 + r * math.cos(t), y0 + 53 + r * math.sin(t), INK)
    c.circle(x0 + 132, y0 + 66, 6, INK)
    c.circle(x0 + 152, y0 + 62, 6, INK)
    c.rect(x0 + 136, y0 + 36, x0 + 138, y0 + 66, INK)
    c.rect(x0 + 156, y0 + 32, x0 + 158, y0 + 62, INK)
    c.polygon([(x0 + 136, y0 + 36), (x0 + 158, y0 + 30), (x0 + 158, y0 + 37), (x0 + 136, y0 + 43)], INK)
    panel(c, x0 + 28, y0 + 100, x0 + 196, y0 + 219)


# ---- Skin look (menu style 2) ----------------------------------------------------
# A background and seventeen pieces in the free part of the sheet (x 448..895,
# y 64..287). The labels take the colours of the game's palette, so the skin
# reads like the text looks: white at rest, gold under the cursor, grey when
# unavailable, green ON and red OFF.

LABEL = (255, 255, 255)
LABEL_DIM = (150, 150, 176)
LABEL_LIT = (255, 200, 40)
LABEL_ON = (80, 220, 90)
LABEL_OFF = (236, 84, 72)
PANEL_FILL = (46, 64, 120)

ROW_H = 20
LABEL_X = 14  # label start inside a row; the cursor arrow sits left of it
MARK_X = 82  # ON / OFF start inside an options row

TITLE_ROWS = ("START", "LOAD", "OPEN", "OPTION", "EXIT")
TITLE_AT = (62, 110)  # the title menu panel on screen, 100 x 110
TITLE_ROW_W = 92
TITLE_TOP = 6  # first row inside the panel
OPTIONS_AT = (48, 124)  # the options panel on screen, 128 x 92
OPTIONS_ROW_W = 120
OPTIONS_TOP = 28
OK_W = 60


def skin_background(c):
    """Piece 0: the menus' scenery without a panel, 224 x 224 at (448, 64)."""
    x0, y0 = 448, 64
    b = Canvas(224, 224)
    draw_scene(b)
    letters(b, "HOPSCAPE", 14, 16, 4, GOLD, INK, (40, 60, 120))
    letters(b, "SAMPLE", 76, 56, 2, WHITE, INK)
    scaled(b, player(1, "air"), -10, 118, 2)
    scaled(b, bouncer(), 186, 122, 1)
    scaled(b, walker(-1), 186, 184, 1)
    c.blit(b, x0, y0)


def arrow(c, x, y, colour):
    """The cursor: a small right-pointing arrow, 10 x 13, outlined."""
    c.polygon([(x, y), (x + 10, y + 6.5), (x, y + 13)], INK)
    c.polygon([(x + 2, y + 3), (x + 7, y + 6.5), (x + 2, y + 10)], colour)


def menu_row(label, colour, width, cursor=False, mark=None, mark_colour=None):
    """One row of a panel, on the panel's fill: arrow, label, ON/OFF mark."""
    r = Canvas(width, ROW_H, PANEL_FILL)
    if cursor:
        arrow(r, 1, 3, LABEL_LIT)
    letters(r, label, LABEL_X, 3, 2, colour, INK)
    if mark:
        letters(r, mark, MARK_X, 3, 2, mark_colour, INK)
    return r


def skin_panel(w, h):
    c = Canvas(w, h)
    panel(c, 0, 0, w - 1, h - 1)
    return c


def title_panel():
    """Piece 1: the title menu at rest, every label in the normal colour."""
    c = skin_panel(100, 110)
    for i, label in enumerate(TITLE_ROWS):
        c.blit(menu_row(label, LABEL, TITLE_ROW_W), 4, TITLE_TOP + ROW_H * i)
    return c


def options_panel():
    """Piece 9: the options screen at rest, both switches ON."""
    c = skin_panel(128, 92)
    letters(c, "OPTION", 29, 7, 2, GOLD, INK)
    c.rect(8, OPTIONS_TOP - 3, 119, OPTIONS_TOP - 3, (90, 110, 170))
    rows = (("SOUND", "ON"), ("BGM", "ON"), ("OK", None))
    for i, (label, mark) in enumerate(rows):
        c.blit(menu_row(label, LABEL, OPTIONS_ROW_W, mark=mark, mark_colour=LABEL_ON), 4,
               OPTIONS_TOP + ROW_H * i)
    return c


def draw_skin(sheet):
    """Draws the skin art; returns the seventeen pieces, each
    (src x, src y, dst x, dst y, width, height)."""
    skin_background(sheet)
    pieces = [None] * 17
    pieces[0] = (448, 64, 0, 0, 224, 224)

    sheet.blit(options_panel(), 672, 64)
    pieces[9] = (672, 64, OPTIONS_AT[0], OPTIONS_AT[1], 128, 92)
    sheet.blit(title_panel(), 672, 158)
    pieces[1] = (672, 158, TITLE_AT[0], TITLE_AT[1], 100, 110)

    def title_row_y(i):
        return TITLE_AT[1] + TITLE_TOP + ROW_H * i

    # Highlighted title rows in a column at x 804; "LOAD" twice: greyed when
    # there is no save file, gold when there is one.
    highlights = (
        (2, 0, "START", LABEL_LIT), (4, 1, "LOAD", LABEL_DIM), (5, 1, "LOAD", LABEL_LIT),
        (6, 2, "OPEN", LABEL_LIT), (7, 3, "OPTION", LABEL_LIT), (8, 4, "EXIT", LABEL_LIT),
    )
    for k, (n, i, label, colour) in enumerate(highlights):
        sy = 64 + ROW_H * k
        sheet.blit(menu_row(label, colour, TITLE_ROW_W, cursor=True), 804, sy)
        pieces[n] = (804, sy, TITLE_AT[0] + 4, title_row_y(i), TITLE_ROW_W, ROW_H)
    # Piece 3, the greyed "LOAD" at rest: piece 4 without its arrow.
    sx, sy, dx, dy, w, h = pieces[4]
    pieces[3] = (sx + LABEL_X - 2, sy, dx + LABEL_X - 2, dy, w - LABEL_X + 2, h)

    def options_row_y(i):
        return OPTIONS_AT[1] + OPTIONS_TOP + ROW_H * i

    switches = ((11, 0, "SOUND", "OFF"), (12, 0, "SOUND", "ON"), (14, 1, "BGM", "OFF"), (15, 1, "BGM", "ON"))
    for k, (n, i, label, mark) in enumerate(switches):
        sy = 184 + ROW_H * k
        colour = LABEL_ON if mark == "ON" else LABEL_OFF
        sheet.blit(menu_row(label, LABEL_LIT, OPTIONS_ROW_W, cursor=True, mark=mark, mark_colour=colour), 776, sy)
        pieces[n] = (776, sy, OPTIONS_AT[0] + 4, options_row_y(i), OPTIONS_ROW_W, ROW_H)
    sheet.blit(menu_row("OK", LABEL_LIT, OK_W, cursor=True), 776, 264)
    pieces[16] = (776, 264, OPTIONS_AT[0] + 4, options_row_y(2), OK_W, ROW_H)
    # The "off" marks of rows not under the cursor: the OFF end of piece 11,
    # on the panel's fill like the rest of the row.
    sx, sy, dx, dy, w, h = pieces[11]
    off = (sx + MARK_X - 2, sy, MARK_X - 2, w - MARK_X + 2, h)
    pieces[10] = (off[0], off[1], dx + off[2], options_row_y(0), off[3], off[4])
    pieces[13] = (off[0], off[1], dx + off[2], options_row_y(1), off[3], off[4])
    return pieces


# ---- The sheet -----------------------------------------------------------------

def make_sheet():
    sheet = Canvas(SHEET_W, SHEET_H, (0, 0, 0))
    sprites = [
        player(-1, "stand"), player(-1, "walk"), player(-1, "air"),
        player(1, "stand"), player(1, "walk"), player(1, "air"),
        player(1, "down"), bouncer(), walker(-1), walker(1), walker(1, stomped=True),
    ]
    for n, s in enumerate(sprites):
        img, mask = image_and_mask(s)
        sheet.blit(img, n * CELL, 0)
        sheet.blit(mask, n * CELL, CELL)
    tiles = [sky_tile(), block_tile(), hazard_tile(), goal_tile()] + decor_tiles()
    for i, t in enumerate(tiles):
        sheet.blit(t, (11 + i) * CELL, 0)
    # below the tiles at y 32 (no masks there): repeat the ground for a tidy sheet
    for n in range(11, SHEET_CELLS):
        sheet.blit(tiles[1] if n % 2 else tiles[-1], n * CELL, CELL)
    title_picture(sheet)
    options_picture(sheet)
    skin = draw_skin(sheet)
    return sheet, skin


# ---- The level -----------------------------------------------------------------

# The level, 60 x 15 cells, built from a list of features. The player keeps
# three cells inside each edge (columns 3..56, rows 3..11), so the walls and
# the ground rows are seen but never entered.
COLS, ROWS = 60, 15


def build_level():
    g = [["." for _ in range(COLS)] for _ in range(ROWS)]

    def put(col, row, ch):
        g[row][col] = ch

    for r in range(ROWS - 3):
        for c in (0, 1, 2, COLS - 3, COLS - 2, COLS - 1):
            put(c, r, "#")
    for c in range(COLS):
        put(c, 12, "#")
        put(c, 13, "d")
        put(c, 14, "d")
    # clouds
    for (c, r) in ((9, 3), (19, 4), (31, 3), (43, 4), (51, 3)):
        put(c, r, "{")
        put(c + 1, r, "}")
    put(4, 11, "P")  # start
    put(6, 11, ">")
    put(7, 11, "*")
    put(8, 11, ",")
    put(11, 9, "T")  # tree
    put(11, 10, "|")
    put(11, 11, "|")
    put(13, 11, "@")
    put(16, 11, "#")  # a bump, then a walker's meadow
    put(20, 11, "W")
    put(18, 11, ",")
    put(22, 6, "B")
    for c in (23, 24):  # spikes
        put(c, 11, "^")
    put(26, 11, "#")  # stairs up to a plateau with its own walker
    put(27, 10, "#")
    put(27, 11, "#")
    for c in range(28, 34):
        for r in (9, 10, 11):
            put(c, r, "#")
    put(29, 8, "=")
    put(30, 8, "=")
    put(32, 8, "W")
    put(35, 11, "r")
    for c in (37, 38):
        put(c, 11, "^")
    put(40, 9, "T")
    put(40, 10, "|")
    put(40, 11, "|")
    for c in range(42, 46):  # a floating ledge
        put(c, 8, "#")
    put(44, 7, "m")
    put(47, 5, "B")
    put(45, 11, "W")
    put(42, 11, "f")
    put(48, 11, "@")
    put(50, 11, "#")
    put(52, 11, "^")
    put(53, 11, ",")
    put(54, 11, "*")
    for r in (9, 10, 11):  # the goal: a row of flags
        put(55, r, "G")
    return ["".join(row) for row in g]


LEVEL = build_level()

LEGEND = {
    ".": 0, "P": 1, "#": 2, "^": 3, "B": 4, "W": 5, "G": 6,
    "{": 10, "}": 11, "@": 12, "*": 13, "f": 14, ",": 15, "|": 16, "T": 17,
    "=": 18, "r": 19, ">": 20, "m": 21, "d": 22,
}


def map_rows():
    rows = []
    width = max(len(r) for r in LEVEL)
    for r in LEVEL:
        r = r.ljust(width, ".")
        rows.append("".join("%02d" % LEGEND[ch] for ch in r))
    return rows, width


def write_game(path, rows, width, skin=None):
    """skin: the seventeen pieces for the skin look; without them the game
    shows its menu pictures."""
    header = [
        '"Hopscape Sample"', '"A short walk over the hills."', '"tiles.png"',
        "3600", "6", str(len(rows)), str(width),
        '"jump.wav"', '"stomp.wav"', '"clear.wav"', '"over.wav"', '"bgm.mid"',
    ]
    lines = [",".join(header[:3]), ",".join(header[3:7]), ",".join(header[7:])]
    lines += rows
    lines += [
        "16",
        "1,2" if skin else "1,1",
        "250,244,220",  # PanelColour
        "28,24,48",     # OutlineColour
        "255,255,255",  # TextColour
        "150,150,176",  # DisabledColour
        "80,220,90",    # OnColour
        "236,84,72",    # OffColour
        "255,200,40",   # CursorColour
        "4,10,15,10",
        '"select.wav","accept.wav"',
    ]
    if skin:
        lines.append('"Skin"')
        lines += [",".join(str(v) for v in piece) for piece in skin]
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def main():
    out = os.path.join(ROOT, "games", "sample")
    os.makedirs(out, exist_ok=True)
    sheet, skin = make_sheet()
    sheet.save(os.path.join(out, "tiles.png"))
    rows, width = map_rows()
    write_game(os.path.join(out, "sample.agm"), rows, width)
    write_game(os.path.join(out, "sample_skin.agm"), rows, width, skin)
    print("wrote games/sample/tiles.png, sample.agm and sample_skin.agm (%d x %d)" % (width, len(rows)))


if __name__ == "__main__":
    main()
