#!/usr/bin/env python3
"""Checks the shape of src/: each folder includes only folders on the floors
below it (or, on its own floor, only in the one allowed direction), the
operating system is met only inside src/platform/, no source file grows past
500 lines, and the build names every source file (it lists them by hand, so a
file left out would silently not be built). Prints every breach; exit status 1
when there is one."""
import pathlib
import re
import sys

# Folder -> floor. platform/ means its interface headers; its subfolders are
# the backends, checked apart.
FLOORS = {
    "core": 0, "platform": 0,
    "services": 1,
    "game": 2, "play": 2,
    "screens": 3,
    "shell": 4,
    "replay": 5, "sim": 5, "solve": 5,
    "programs": 6,
}
# Pairs on one floor: the first may include the second, never the reverse.
ONE_WAY = {("play", "game"), ("sim", "replay"), ("solve", "sim"), ("solve", "replay"),
           ("core", "platform"), ("platform", "core")}
OS_HEADERS = re.compile(r'#\s*include\s*<(unistd\.h|windows\.h|sys/[^>]*|pwd\.h|fcntl\.h)>')
OS_CONDITION = re.compile(r'#\s*if.*\b_WIN32\b')
INCLUDE = re.compile(r'#\s*include\s*"([a-z_]+)/')
LONGEST = 500


def folder_of(path, src):
    parts = path.relative_to(src).parts
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def unnamed_sources(root):
    build = "".join(p.read_text(encoding="utf-8")
                    for p in [root / "CMakeLists.txt", *sorted((root / "cmake").glob("*.cmake"))])
    missing = []
    for folder in ("src", "tests", "bench", "fuzz"):
        for path in sorted((root / folder).rglob("*.cpp")):
            rel = path.relative_to(root).as_posix()
            # Fuzz targets are named by their stem.
            named = rel in build or (folder == "fuzz" and path.stem in build)
            if not named:
                missing.append(f"{rel}: not named in the build")
    return missing


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    breaches = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        text = path.read_text(encoding="utf-8")
        rel = path.relative_to(src)
        here = folder_of(path, src)
        lines = text.count("\n")
        if lines > LONGEST:
            breaches.append(f"{rel}: {lines} lines (at most {LONGEST})")
        for number, line in enumerate(text.splitlines(), 1):
            where = f"{rel}:{number}"
            m = INCLUDE.search(line)
            if m:
                target = m.group(1)
                if here.startswith("platform/"):
                    if target not in ("platform", "core"):
                        breaches.append(f"{where}: a backend includes {target}/")
                elif target not in FLOORS:
                    breaches.append(f"{where}: includes an unknown folder {target}/")
                elif target != here:
                    mine, theirs = FLOORS[here], FLOORS[target]
                    if theirs > mine or (theirs == mine and (here, target) not in ONE_WAY):
                        breaches.append(f"{where}: {here}/ includes {target}/, a floor above or beside it")
            if not here.startswith("platform"):
                if OS_HEADERS.search(line) or OS_CONDITION.search(line):
                    breaches.append(f"{where}: the operating system outside platform/")
    breaches += unnamed_sources(src.parent)
    for b in breaches:
        print(b)
    print(f"{len(breaches)} breaches of the floors")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
