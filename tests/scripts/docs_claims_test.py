#!/usr/bin/env python3
"""The docs' checkable claims against the tree: every repository path that
README.md and docs/*.md name (in backticks or as a link) exists, every link
to a heading of a page finds that heading, and, when the playtester is
given, the sample game's solve figures in docs/TOOLS.md are what it reports.

Usage: docs_claims_test.py SOURCE_DIR [HOPSCAPE_SOLVE]
"""
import json
import pathlib
import re
import subprocess
import sys

# Folders at the top of the repository that a doc may name a path under.
TOP = ("src", "tests", "docs", "scripts", "tools", "web", "cmake", "man", "bench",
       "fuzz", "games", "deps", "debian", "packaging", "po", "assets", "desktop", ".ci")
# The floors of src/: the docs often name a source file from inside src/.
FLOORS = ("core", "platform", "services", "game", "play", "screens", "shell", "replay", "sim",
          "solve", "programs")

BACKTICKS = re.compile(r"`([^`\n]+)`")
LINK = re.compile(r"\]\(([^)\s]+)\)|<img [^>]*src=\"([^\"]+)\"")
# Words that stand for a name, not part of one: placeholders and patterns.
PLACEHOLDER = re.compile(r"[<>*{}\[\]$%…]|\.\.\.|NAME|FILE|DIR\b")


def heading_anchors(text):
    """The anchors GitHub gives a page's headings."""
    anchors = set()
    in_code = False
    for line in text.splitlines():
        if line.startswith("```"):
            in_code = not in_code
        if in_code or not line.startswith("#"):
            continue
        title = line.lstrip("#").strip().lower()
        slug = re.sub(r"[^\w\- ]", "", title).replace(" ", "-")
        base, n = slug, 1
        while slug in anchors:
            slug = f"{base}-{n}"
            n += 1
        anchors.add(slug)
    return anchors


def path_words(span):
    """The words of a backtick span that look like repository paths."""
    for word in span.split():
        word = re.sub(r":\d+(-\d+)?$", "", word.strip(".,;:()\"'"))
        if "/" not in word or PLACEHOLDER.search(word) or "://" in word:
            continue
        first = word.split("/", 1)[0]
        if first in TOP or first in FLOORS:
            yield word


def exists(root, word):
    first = word.split("/", 1)[0]
    candidates = []
    if first in TOP:
        candidates.append(root / word)
    if first in FLOORS:
        candidates.append(root / "src" / word)
    return any(c.exists() for c in candidates)


def check_paths(root, docs, failures):
    anchors = {p: heading_anchors(p.read_text(encoding="utf-8")) for p in docs}
    for doc in docs:
        text = doc.read_text(encoding="utf-8")
        rel = doc.relative_to(root)
        for n, line in enumerate(text.splitlines(), 1):
            for span in BACKTICKS.findall(line):
                for word in path_words(span):
                    if not exists(root, word):
                        failures.append(f"{rel}:{n}: `{word}` does not exist")
            for link in LINK.findall(line):
                target = link[0] or link[1]
                if re.match(r"[a-z]+:", target):
                    continue  # a web address or mailto
                file_part, _, anchor = target.partition("#")
                page = (doc.parent / file_part).resolve() if file_part else doc
                if not page.exists():
                    failures.append(f"{rel}:{n}: link {target} names no file")
                elif anchor and page.suffix == ".md":
                    known = anchors.get(page) or heading_anchors(page.read_text(encoding="utf-8"))
                    if anchor not in known:
                        failures.append(f"{rel}:{n}: link {target} names no heading")


def solve_json(root, solve, *args):
    sample = "games/sample/sample.agm"
    # A budget far past what the sample needs: a loaded machine must not cut a figure short.
    out = subprocess.run([solve, "--json", "--budget", "600", *args, sample], cwd=root,
                         capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        raise RuntimeError(f"hopscape-solve --json {' '.join(args)} {sample} exited "
                           f"{out.returncode}: {out.stderr}")
    return json.loads(out.stdout.splitlines()[0])


def check_claims(text, claims, report, failures):
    """Each claim's numbers against the report; returns how many claims were found."""
    found = 0
    for pattern, fields in claims:
        matches = list(re.finditer(pattern, text))
        found += bool(matches)
        for match in matches:
            for field, value in zip(fields, match.groups()):
                if field is None:
                    continue
                want = field(report) if callable(field) else report[field]
                said = float(value) if "." in value else int(value)
                if said != want:
                    failures.append(f"docs/TOOLS.md says {value} for the sample game in "
                                    f"{match.group(0)!r}; hopscape-solve reports {want}")
    return found


def check_solve_figures(root, solve, failures):
    """The sample game's clear and reach as docs/TOOLS.md shows them, against the playtester."""
    text = (root / "docs" / "TOOLS.md").read_text(encoding="utf-8")
    clear = [
        (r"clear found: (\d+) frames \(([\d.]+) s\), time\s+left at the goal (\d+) of (\d+)",
         ("frames", "clear_seconds", "time_left", "time_limit")),
        (r"games/sample/sample\.agm: clear in (\d+) frames, (\d+) of (\d+) left \((\d+) states",
         ("frames", "time_left", "time_limit", "states")),
        (r"games/sample/sample\.agm +clear +(\d+) +(\d+) +(\d+)",
         ("frames", "time_left", "states")),
        (r"The sample game \(`games/sample/sample\.agm`\),\s+[^:]+: a clear in (\d+) frames, (\d+) "
         r"states", ("frames", "states")),
    ]
    # The reach pass of --report, its states in millions as the page rounds them.
    reach = [
        (r"On the sample game \([^)]*\) it ends after about\s+([\d.]+) million states,[^:]*?"
         r"fastest clear \((\d+) frames\): (\d+) of the\s+(\d+) open cells are reached",
         (lambda r: round(r["reach"]["states"] / 1e6, 1), "frames",
          lambda r: r["reach"]["reached_cells"], lambda r: r["reach"]["open_cells"])),
    ]
    try:
        found = check_claims(text, clear, solve_json(root, solve), failures)
        found += check_claims(text, reach, solve_json(root, solve, "--report"), failures)
    except RuntimeError as e:
        failures.append(str(e))
        return
    if found < len(clear) + len(reach):
        failures.append(f"docs/TOOLS.md: {found} of the sample's {len(clear) + len(reach)} solve "
                        "figures found; a claim's wording changed")


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    docs = sorted((root / "docs").glob("*.md")) + [root / "README.md"]
    failures = []
    check_paths(root, docs, failures)
    if len(sys.argv) > 2 and sys.argv[2]:  # empty where the build leaves it out
        check_solve_figures(root, sys.argv[2], failures)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} stale claims in {len(docs)} pages")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
