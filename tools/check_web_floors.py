#!/usr/bin/env python3
"""Checks the shape of web/: the page's modules import only down their
floors (shared/ imports shared/ alone; player/ and studio/ import their own
folder and shared/, never each other), every import is a relative path to a
module that is there (the browser loads them as written, with no bundler),
and every module is checked by tsc (it opens with // @ts-check). The service
worker and the studio's worker are classic scripts beside the pages, not
modules. Prints every breach; exit status 1 when there is one."""
import pathlib
import posixpath
import re
import sys

# Folder -> the folders its modules may import from.
MAY_IMPORT = {
    "shared": {"shared"},
    "player": {"player", "shared"},
    "studio": {"studio", "shared"},
}
CLASSIC = {"sw.js", "studio-worker.js"}
# Comments and strings, in the order the text meets them.
PIECE = re.compile(r"/\*.*?\*/|//[^\n]*|'(?:[^'\\\n]|\\.)*'|\"(?:[^\"\\\n]|\\.)*\"|`(?:[^`\\]|\\.)*`", re.S)
# An import, a re-export or a dynamic import of string number N.
IMPORT = re.compile(r"(?:\bimport\s*(?:[\w*{}\s,$]+\sfrom\s*)?|\bexport\s*[\w*{}\s,$]*\sfrom\s*|\bimport\s*\(\s*)@(\d+)@")


def imports(text):
    """The module names a script imports (statically, re-exported or
    dynamically by a plain string); an import written inside a comment or a
    string is none."""
    strings = []

    def piece(m):
        if m.group(0)[0] in "'\"":
            strings.append(m.group(0)[1:-1])
            return f"@{len(strings) - 1}@"
        return " "  # a comment, or a template (never a plain module name)
    code = PIECE.sub(piece, text)
    return [strings[int(m.group(1))] for m in IMPORT.finditer(code)]


def breaches(web):
    web = pathlib.Path(web)
    found = []
    for path in sorted(web.rglob("*.js")):
        rel = path.relative_to(web).as_posix()
        if rel in CLASSIC:
            continue
        folder = rel.split("/")[0] if "/" in rel else ""
        if folder not in MAY_IMPORT:
            found.append(f"web/{rel}: a page's script outside shared/, player/ and studio/")
            continue
        text = path.read_text(encoding="utf-8")
        if not text.startswith("// @ts-check\n"):
            found.append(f"web/{rel}: does not open with // @ts-check")
        for name in imports(text):
            if not name.startswith(("./", "../")):
                found.append(f"web/{rel}: imports {name}, which is no relative path")
                continue
            target = posixpath.normpath(posixpath.join(posixpath.dirname(rel), name))
            if target.startswith("../") or not (web / target).is_file():
                found.append(f"web/{rel}: imports {name}, which is no module of web/")
                continue
            to = target.split("/")[0] if "/" in target else ""
            if to not in MAY_IMPORT[folder]:
                found.append(f"web/{rel}: imports {name}: {folder}/ may import only from "
                             + ", ".join(f"{f}/" for f in sorted(MAY_IMPORT[folder])))
    return found


def main():
    found = breaches(sys.argv[1])
    for f in found:
        print(f)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
