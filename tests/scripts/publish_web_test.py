#!/usr/bin/env python3
"""scripts/publish-web.sh publishes the game's folder and nothing else: a
file that leads out of it through a link is refused, as is a game whose
name is one of the player's files, before anything is written; any
character of a name is safe (";", which CMake's lists split on, among them):
nothing outside OUT is touched; the page's title and description are the
game's as the program reads them.

The player's site is a stand-in (the browser build is not needed): its
index.html has the places the script fills, its data pack the first font.

Usage: publish_web_test.py SIM SOURCE_DIR"""
import html
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sim, source = (os.path.abspath(a) for a in sys.argv[1:3])
failures = []
FONT = "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf"
# The script's Python cuts the page's font with fontTools (the web section
# of deps/debian-packages.txt): without it, a publish stops at the font, so
# only what comes before it (the refusals, the files left alone) is checked.
WHOLE = subprocess.run(["/usr/bin/python3", "-c", "import fontTools"],
                       capture_output=True).returncode == 0


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)
    return path


def site(folder):
    index = ('<!doctype html>\n<head>\n<title>Hopscape</title>\n'
             '<meta name="description" content="Small side-view platform games, played in the '
             'browser.">\n<link rel="preload" href="hopscape.data" as="fetch" crossorigin '
             'data-bytes="1">\n</head>\n<body>\n<span id="status"></span>\n</body>\n')
    write(os.path.join(folder, "index.html"), index)
    write(os.path.join(folder, "hopscape.js"), "// the player\n")
    write(os.path.join(folder, "hopscape.wasm"), b"\0asm")
    write(os.path.join(folder, "manifest.webmanifest"), "{}\n")
    shutil.copy(FONT, os.path.join(folder, "VL-PGothic-Regular.ttf"))
    font = open(FONT, "rb").read()
    names = json.dumps([["/hopscape/fonts/VL-PGothic-first.ttf", len(font)]]).encode()
    write(os.path.join(folder, "hopscape.data"), struct.pack("<I", len(names)) + names + font)
    return folder


def game(folder, file="goal.agm", header='"Goal","","art\\sheet.png"', sounds='"","","","",""'):
    shutil.copy(os.path.join(source, "tests/fixtures/games/art/sheet.png"),
                write(os.path.join(folder, "art", "sheet.png"), b""))
    rows = ["02" * 16] + ["02" + "00" * 14 + "02"] * 5 + \
        ["02" + "00" * 3 + "01" + "06" + "00" * 9 + "02"] + ["02" * 16] * 5
    return write(os.path.join(folder, file), f"{header}\n400,6,{len(rows)},16\n{sounds}\n" +
                 "".join(r + "\n" for r in rows))


def publish(tmp, game_file, out):
    env = dict(os.environ, LANGUAGE="en", HOPSCAPE_SITE=os.path.join(tmp, "site"),
               HOPSCAPE_SIM=sim, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    p = subprocess.run(["bash", os.path.join(source, "scripts/publish-web.sh"), game_file, out],
                       capture_output=True, text=True, env=env, timeout=300,
                       cwd=os.path.dirname(out))
    return p.returncode, p.stdout + p.stderr


def listing(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder)
                  for d, dirs, files in os.walk(folder) for f in files + dirs)


with tempfile.TemporaryDirectory() as tmp:
    site(os.path.join(tmp, "site"))

    # (a) A sound named through a link that leads out of the game's folder.
    secrets = os.path.join(tmp, "home", ".ssh")
    write(os.path.join(secrets, "id_rsa"), "PRIVATE KEY\n")
    linked = os.path.join(tmp, "linked")
    g = game(linked, sounds='"extra\\.ssh\\id_rsa","","","",""')
    os.symlink(os.path.join(tmp, "home"), os.path.join(linked, "extra"))
    out = os.path.join(tmp, "work-a", "out")
    os.makedirs(os.path.dirname(out))
    rc, said = publish(tmp, g, out)
    check(rc != 0 and "extra/.ssh/id_rsa" in said and "outside" in said,
          f"a file through a link out of the game's folder is refused by name ({rc}: {said!r})")
    check(not os.path.exists(out), f"nothing written for it ({listing(os.path.dirname(out))})")

    # (c) A game whose folder would take the name of one of the player's files.
    for taken in ("hopscape.js", "index.html", "SW.JS", "preview.png"):
        g = game(os.path.join(tmp, "taken-" + taken), file=taken + ".agm")
        out = os.path.join(tmp, "work-c-" + taken, "out")
        os.makedirs(os.path.dirname(out))
        rc, said = publish(tmp, g, out)
        check(rc != 0 and taken in said and not os.path.exists(out),
              f"a game named {taken}.agm is refused, nothing written ({rc}: {said!r})")

    # (b) ";" in the output's name and in the game's own names.
    work = os.path.join(tmp, "work-b")
    victim = write(os.path.join(work, "victim.txt"), "untouched\n")
    g = game(os.path.join(tmp, "semi;colon"), file="my;game.agm",
             sounds='"art\\a;b.wav","","","",""')
    write(os.path.join(tmp, "semi;colon", "art", "a;b.wav"), b"RIFF")
    out = os.path.join(work, "victim.txt;pub")
    rc, said = publish(tmp, g, out)
    check(open(victim).read() == "untouched\n", "the file before the ';' is left alone")
    check(sorted(os.listdir(work)) in (["victim.txt"], ["victim.txt", "victim.txt;pub"]),
          f"nothing but OUT is written beside it ({os.listdir(work)})")
    if WHOLE:
        check(rc == 0, f"a game and a folder with ';' are published ({rc}: {said!r})")
        worker = os.path.join(out, "sw.js")
        worker = open(worker).read() if os.path.isfile(worker) else ""
        check("'index.html'" in worker and "'hopscape.js'" in worker,
              "the offline copy knows the folder's files")
        check(os.path.isfile(os.path.join(out, "my;game", "art", "a;b.wav")),
              f"the game's files are published ({listing(out) if os.path.isdir(out) else []})")

    # (d) The page's title and description are the program's.
    g = game(os.path.join(tmp, "titled"),
             header='"Run, jump" twice","A note, "quoted" here","art\\sheet.png"')
    facts = json.loads(subprocess.run([sim, "--fields", g], capture_output=True,
                                      text=True, check=True).stdout)
    check(facts["GameTitle"] == "Run, jump" and facts["NamedFiles"] == ["art/sheet.png"],
          f"the runner gives the game's facts as the loader reads them ({facts})")
    if WHOLE:
        out = os.path.join(tmp, "work-d", "out")
        os.makedirs(os.path.dirname(out))
        rc, said = publish(tmp, g, out)
        page = open(os.path.join(out, "index.html"), encoding="utf-8").read() if rc == 0 else ""
        title = re.search(r"<title>(.*) – Hopscape</title>", page)
        check(title is not None and html.unescape(title.group(1)) == facts["GameTitle"],
              f"the page's <title> is the loader's title ({title and title.group(1)!r})")
        note = re.search(r'<meta property="og:description" content="([^"]*)">', page)
        check(note is not None and html.unescape(note.group(1)) == facts["GameNote"],
              f"the page's description is the loader's ({note and note.group(1)!r})")
        manifest = os.path.join(out, "manifest.webmanifest")
        manifest = json.load(open(manifest, encoding="utf-8")) if rc == 0 else {}
        check(manifest.get("name") == facts["GameTitle"], "the app's name is the loader's title")
    else:
        print("skipped: whole publishes (no fontTools for /usr/bin/python3)")

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
