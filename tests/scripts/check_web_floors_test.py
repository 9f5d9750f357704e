#!/usr/bin/env python3
"""The web floors check on small folders of modules: each breach named (an
import up the floors, across from the player to the studio, of no module,
by a bare name, a module tsc does not check), and what is no import (one in
a comment or in a string) never counted."""
import pathlib
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import check_web_floors  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


HEAD = "// @ts-check\n"
# What every folder holds, beside each case's own files.
BASE = {
    "shared/a.js": HEAD + "export const a = 1;\n",
    "player/p.js": HEAD + "import { a } from '../shared/a.js';\nexport const p = a;\n",
    "studio/s.js": HEAD + "import * as A from '../shared/a.js';\nexport const s = A.a;\n",
    # Classic scripts: never read as modules.
    "sw.js": "importScripts('player/p.js');\n",
    "studio-worker.js": "importScripts('hopscape-studio.js');\n",
}

# (what, files added, the breaches expected: a piece of each line, in order)
CASES = [
    ("the folders as they should be", {}, []),
    ("shared imports the player's", {"shared/b.js": HEAD + "import { p } from '../player/p.js';\n"},
     ["web/shared/b.js: imports ../player/p.js: shared/ may import only from shared/"]),
    ("shared imports the studio's, by a re-export", {"shared/b.js": HEAD + "export { s } from '../studio/s.js';\n"},
     ["web/shared/b.js: imports ../studio/s.js"]),
    ("shared imports the studio's when asked", {"shared/b.js": HEAD + "const m = () => import('../studio/s.js');\n"},
     ["web/shared/b.js: imports ../studio/s.js"]),
    ("the player imports the studio's, over lines",
     {"player/q.js": HEAD + "import {\n  s,\n} from\n  '../studio/s.js';\n"},
     ["web/player/q.js: imports ../studio/s.js: player/ may import only from player/, shared/"]),
    ("the studio imports the player's", {"studio/t.js": HEAD + 'import "../player/p.js";\n'},
     ["web/studio/t.js: imports ../player/p.js"]),
    ("an import of no module", {"player/q.js": HEAD + "import { x } from './missing.js';\n"},
     ["web/player/q.js: imports ./missing.js, which is no module of web/"]),
    ("an import out of web/", {"player/q.js": HEAD + "import '../../tools/x.js';\n"},
     ["which is no module of web/"]),
    ("a bare name, which only a bundler finds", {"studio/t.js": HEAD + "import x from 'lodash';\n"},
     ["web/studio/t.js: imports lodash, which is no relative path"]),
    ("a module tsc does not check", {"shared/b.js": "export const b = 2;\n"},
     ["web/shared/b.js: does not open with // @ts-check"]),
    ("a page's script beside the pages", {"page.js": HEAD + "import '../x.js';\n"},
     ["web/page.js: a page's script outside shared/, player/ and studio/"]),
    ("imports written in comments and strings are none",
     {"shared/b.js": HEAD + "// import '../player/p.js';\n/* import { s } from '../studio/s.js'; */\n"
      "const text = \"import p from '../player/p.js'\";\nconst u = 'https://x/../studio/s.js';\n"},
     []),
]

for what, added, expected in CASES:
    with tempfile.TemporaryDirectory() as root:
        for rel, text in {**BASE, **added}.items():
            path = pathlib.Path(root, rel)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        found = check_web_floors.breaches(root)
        check(len(found) == len(expected) and all(e in f for e, f in zip(expected, found)),
              f"{what}: {found}")

# The tree's own modules: the readers find the imports the player's page has.
web = pathlib.Path(__file__).resolve().parents[2] / "web"
page = check_web_floors.imports((web / "player/page.js").read_text(encoding="utf-8"))
check("../shared/kept-folder.js" in page and "./texts.js" in page, f"the player's page's imports read as {page}")

if failures:
    sys.exit(1)
print("the web floors check names every breach")
