#!/usr/bin/env python3
"""Checks the shape of src/: each folder includes only folders on the floors
below it (or, on its own floor, only in the one allowed direction), the
operating system is met only inside src/platform/, SDL only in the backends
that may use it, no source file grows past 500 lines and no function past 80,
each small tool has one home, and the build names every source file (it
lists them by hand, so a file left out would silently not be built). Prints
every breach; exit status 1 when there is one."""
import pathlib
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from cpp_shape import blank, functions  # noqa: E402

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
OS_HEADERS = re.compile(
    r'#\s*include\s*<(unistd\.h|windows\.h|emscripten\.h|emscripten/[^>]*|sys/[^>]*|pwd\.h|fcntl\.h)>')
OS_CONDITION = re.compile(r'#\s*if.*\b_WIN32\b')
INCLUDE = re.compile(r'#\s*include\s*"([a-z_]+)/')
LONGEST = 500
LONGEST_FUNCTION = 80  # from the signature's first line to the closing brace


# SDL is met only by the backends built on it, and by the picture and text
# codecs (SDL2_image, SDL2_ttf) in platform/sdl_codecs/, which only these
# backends may use; any other backend is built without SDL.
SDL_HEADER = re.compile(r'#\s*include\s*<SDL')
SDL_CODEC_HEADERS = ("platform/pictures.h", "platform/text.h")
SDL_CODEC_USERS = {"platform/headless", "platform/sdl", "platform/web", "platform/sdl_codecs"}
SDL_USERS = {"platform/sdl", "platform/web", "platform/sdl_codecs"}

# One home for each small tool: a sign of the tool's own work (a constant
# of its algorithm, a format of its output) may stand in its home only.
SMALL_TOOLS = [
    ("UTF-8 decoding", "core/utf8.h",
     re.compile(r"0x10FFFF|0xE0\)\s*==\s*0xC0|>>\s*5\)\s*==\s*6|0xC0\)\s*[!=]=\s*0x80")),
    ("JSON string escaping", "core/escape_text.h", re.compile(r'"\\\\u')),
    ("hex writing", "core/hex.h",
     re.compile(r"0123456789abcdef|%[-0-9.]*(?:ll|l|j|z)?[xX]|\bPRIx|std::hex\b", re.I)),
    ("FNV-1a", "core/fnv.h",
     re.compile(r"16777619|1099511628211|2166136261|1469598103934665603")),
    ("SHA-256", "core/sha256.cpp", re.compile(r"0x428a2f98|0x6a09e667|\bnettle\b", re.I)),
    ("the option loop", "core/command_options.h",
     re.compile(r"\bFindOption\s*\(|needs a value\b")),
]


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


def long_functions(rel, text):
    breaches = []
    for name, first, last in functions(text):
        lines = last - first + 1
        if lines > LONGEST_FUNCTION:
            breaches.append(f"{rel}:{first}: {name} is {lines} lines (at most {LONGEST_FUNCTION})")
    return breaches


def second_homes(rel, text):
    code = blank(text, keep_strings=True, keep_preprocessor=True)
    breaches = []
    for tool, home, sign in SMALL_TOOLS:
        if rel == home:
            continue
        for m in sign.finditer(code):
            line = code.count("\n", 0, m.start()) + 1
            breaches.append(f"{rel}:{line}: {tool} outside its home {home} ({m.group()})")
    return breaches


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
        breaches += long_functions(rel.as_posix(), text)
        breaches += second_homes(rel.as_posix(), text)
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
            if SDL_HEADER.search(line) and here not in SDL_USERS:
                breaches.append(f"{where}: SDL in {here}/, which is built without it")
            if (here.startswith("platform/") and here not in SDL_CODEC_USERS and
                    any(f'"{h}"' in line for h in SDL_CODEC_HEADERS)):
                breaches.append(f"{where}: {here}/ uses the SDL codecs, which it may not")
    breaches += unnamed_sources(src.parent)
    for b in breaches:
        print(b)
    print(f"{len(breaches)} breaches of the floors")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
