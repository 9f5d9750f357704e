#!/usr/bin/env bash
# Writes a folder ready to upload to a web server: the browser player, one
# game with only the files it names, and a page that starts it, with the
# game's title, description and title screen for link previews, and its own
# web-app manifest (the game's name, its title screen as the icons).
# Usage: publish-web.sh [--studio] GAME.agm OUT_DIR [BASE_URL] [--run FILE.replay]
#   BASE_URL (optional): where OUT_DIR will be served, so that link previews
#   name the picture by its full address.
#   --studio: the studio (studio.html) goes along, linked from the page.
#   --run: a run of this game goes beside it, with a link on the page to
#   watch it ("Watch the best run").
# Builds what it needs when it is missing: the browser build (build-web/site,
# scripts/web.sh) and the headless runner (build/hopscape-sim);
# HOPSCAPE_SITE and HOPSCAPE_SIM name others (then nothing is built).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
studio=no
run=""
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --studio) studio=yes ;;
    --run)
      [ $# -ge 2 ] || { echo "publish-web: --run needs a replay file" >&2; exit 2; }
      run="$2"
      shift ;;
    *) positional+=("$1") ;;
  esac
  shift
done
set -- "${positional[@]+"${positional[@]}"}"
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
if [ -n "$run" ]; then
  [ -f "$run" ] || { echo "publish-web: no run file $run" >&2; exit 1; }
  run="$(realpath "$run")"
fi
[ -f "$1" ] || { echo "publish-web: no game file $1" >&2; exit 1; }
game="$(realpath "$1")"
out="$2"
base="${3:-}"
if [ -e "$out" ] && [ -n "$(ls -A "$out")" ]; then
  echo "publish-web: $out is not empty" >&2
  exit 1
fi
site="${HOPSCAPE_SITE:-$here/build-web/site}"
sim="${HOPSCAPE_SIM:-$here/build/hopscape-sim}"
if [ ! -f "$site/hopscape.wasm" ] && [ -z "${HOPSCAPE_SITE:-}" ]; then
  echo "publish-web: building the browser version (scripts/web.sh)" >&2
  bash "$here/scripts/web.sh" >&2
fi
if [ ! -x "$sim" ] && [ -z "${HOPSCAPE_SIM:-}" ]; then
  echo "publish-web: building the headless runner" >&2
  bash "$here/scripts/setup.sh" build >&2
  if [ ! -f "$here/build/CMakeCache.txt" ]; then
    mkdir -p "$here/build"
    cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOPSCAPE_DESKTOP=OFF \
      -DHOPSCAPE_TESTS=OFF -DHOPSCAPE_BENCH=OFF > "$here/build/configure.log" 2>&1 ||
      { cat "$here/build/configure.log" >&2; exit 1; }
  fi
  # The runner and the catalogues it draws its texts from, nothing more.
  cmake --build "$here/build" --target hopscape-sim hopscape_catalogues -j "$(nproc)" >&2
fi
[ -f "$site/hopscape.wasm" ] || { echo "publish-web: no browser build in $site (scripts/web.sh)" >&2; exit 1; }
[ -x "$sim" ] || { echo "publish-web: no headless runner $sim" >&2; exit 1; }

exec /usr/bin/python3 - "$here" "$site" "$sim" "$game" "$out" "$base" "$studio" "$run" <<'PY'
import hashlib, html, json, os, re, shutil, subprocess, sys, tempfile, urllib.parse

here, site, sim, game, out, base, studio, run = sys.argv[1:]
studio = studio == "yes"
game_dir = os.path.dirname(game)
game_file = os.path.basename(game)
name = os.path.splitext(game_file)[0]


def shown(text):
    """A name as a message shows it: no control character reaches the terminal
    (C0, DEL, C1, and a byte that is no UTF-8 as \\xHH)."""
    def escaped(m):
        c = ord(m.group())
        return "\\x%02x" % (c - 0xDC00) if c >= 0xDC80 else ("\\u%04x" if c >= 0x80 else "\\x%02x") % c
    return re.sub("[\x00-\x1f\x7f-\x9f\udc80-\udcff]", escaped, text)


def refuse(why):
    sys.exit(f"publish-web: {why}; nothing written")


# The title, the description and the files the game names, as the program
# reads them.
facts = json.loads(subprocess.run([sim, "--fields", game], check=True, capture_output=True,
                                  text=True, encoding="utf-8").stdout)
listed = facts["NamedFiles"]


def inside(rel):
    """A name that stays in the game's folder: not absolute, no '..'."""
    parts = [p for p in rel.split("/") if p not in ("", ".")]
    return bool(parts) and not rel.startswith("/") and ".." not in parts and ":" not in parts[0]


# Everything is checked before anything is written. The game's folder takes
# its name beside the player's files: never one of theirs (any letter case,
# as a server on another system may match names).
players = set(os.listdir(site)) | {"index.html", "games.json", "hopscape.data", "preview.png",
                                   "icon-32.png", "icon-192.png", "icon-512.png",
                                   "manifest.webmanifest", "sw.js"}
if name in ("", ".", "..") or name.casefold() in {f.casefold() for f in players}:
    refuse(f"the game's name {shown(name)} is taken by the player's own files: rename {shown(game_file)}")
# Each file by its real path, which must lie in the game's folder: a link
# that leads out would publish what is not the game's.
real_dir = os.path.realpath(game_dir)
copies = []
for rel in listed:
    if not inside(rel):
        print(f"publish-web: {shown(rel)} is outside the game's folder; left out", file=sys.stderr)
        continue
    real = os.path.realpath(os.path.join(game_dir, rel))
    if os.path.commonpath([real, real_dir]) != real_dir:
        refuse(f"{shown(rel)} leads outside the game's folder (to {shown(real)})")
    if not os.path.isfile(real):
        print(f"publish-web: {shown(rel)} is missing; the game will say so", file=sys.stderr)
        continue
    copies.append((rel, real))

# The run to watch, beside the game: its game line names the game's file
# there, where the page looks first; only a run of these very bytes.
run_name = ""
if run:
    run_text = open(run, "rb").read().decode("utf-8", errors="surrogateescape")
    if not run_text.startswith("hopscape-replay "):
        refuse(f"{shown(run)} is not a replay file")
    digest = re.search(r"^game-sha256 ([0-9a-f]+)$", run_text, flags=re.M)
    if not digest or digest.group(1) != hashlib.sha256(open(game, "rb").read()).hexdigest():
        refuse(f"{shown(run)} is a run of another game than {shown(game_file)}")
    run_name = os.path.basename(run)
    taken = {game_file} | {rel.split("/")[0] for rel, _ in copies}
    if run_name in taken:
        refuse(f"the run's name {shown(run_name)} is taken by one of the game's files")
    # A name with a line break takes the replay's escaped form.
    line = (f"game {game_file}" if not re.search("[\r\n]", game_file) else "game-escaped " +
            game_file.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r"))
    run_text = re.sub(r"^game(-escaped)? .*$", lambda m: line, run_text, count=1, flags=re.M)

dest = os.path.join(out, name)
os.makedirs(dest)
shutil.copy2(game, os.path.join(dest, game_file))
for rel, real in copies:
    os.makedirs(os.path.dirname(os.path.join(dest, rel)), exist_ok=True)
    shutil.copy2(real, os.path.join(dest, rel))
if run_name:
    with open(os.path.join(dest, run_name), "w", encoding="utf-8", errors="surrogateescape",
              newline="") as f:
        f.write(run_text)

# The player. Its data without the sample game, with the font cut to the
# program's texts and this game's.
for f in os.listdir(site):
    if f in ("index.html", "games.json", "hopscape.data"):
        continue
    # The studio's own files (its page, modules and worker) only when asked
    # for: a published game is played, not edited.
    if not studio and re.match(r"studio|hopscape-studio", f):
        continue
    if os.path.isdir(os.path.join(site, f)):
        # The pages' modules; any other folder is not the player's.
        if f in ("shared", "player", "studio"):
            shutil.copytree(os.path.join(site, f), os.path.join(out, f))
        continue
    shutil.copy2(os.path.join(site, f), os.path.join(out, f))
subprocess.run([sys.executable, os.path.join(here, "tools/web_data.py"), "publish", os.path.join(site, "hopscape.data"),
                os.path.join(out, "hopscape.data"), os.path.join(site, "VL-PGothic-Regular.ttf"), game],
               check=True)
with open(os.path.join(out, "games.json"), "w") as f:
    f.write("[]\n")

# The title screen, drawn by the headless runner.
work = tempfile.mkdtemp(prefix="hopscape-publish.")
try:
    shutil.copytree(os.path.join(here, "assets/system"), os.path.join(work, "system"))
    subprocess.run([sim, "--program-dir", work, "--command-line", game, "--frames", "10",
                    "--screenshot", f"10={os.path.join(out, 'preview.png')}"], check=True)
finally:
    shutil.rmtree(work, ignore_errors=True)

# Title and description as the program reads them; the game's name for no title.
title = facts["GameTitle"] if facts["GameTitle"].strip() else name
note = facts["GameNote"]

e = lambda s: html.escape(s, quote=True)
image = (base.rstrip("/") + "/preview.png") if base else "preview.png"
head = (f"<title>{e(title)} – Hopscape</title>\n"
        f'<meta name="hopscape-game" content="{e(name)}/{e(os.path.basename(game))}">\n'
        f'<meta property="og:type" content="website">\n'
        f'<meta property="og:title" content="{e(title)}">\n'
        f'<meta property="og:description" content="{e(note)}">\n'
        f'<meta property="og:image" content="{e(image)}">\n'
        f'<meta name="twitter:card" content="summary_large_image">\n')
page = open(os.path.join(site, "index.html"), encoding="utf-8").read()
page = page.replace("<title>Hopscape</title>\n", head, 1)

# The first picture waits for the game's files too: fetched from the start
# beside the player's, and counted by the progress bar. Their addresses are
# the ones the page asks for (shared/storage.js: each part of a name encoded).
def quoted(rel):
    return "/".join(urllib.parse.quote(p, safe="!~*'()") for p in rel.split("/"))

def preload(href, path):
    return (f'<link rel="preload" href="{e(href)}" as="fetch" crossorigin '
            f'data-bytes="{os.path.getsize(path)}">\n')

game_links = preload(f"{quoted(name)}/{quoted(game_file)}", game)
for rel in listed:
    path = os.path.join(dest, rel)
    if inside(rel) and os.path.isfile(path):
        game_links += preload(f"{name}/{quoted(rel)}", path)
data_link = re.compile(r'<link rel="preload" href="hopscape\.data"[^>]*data-bytes="\d+">\n')
if not data_link.search(page):
    sys.exit("publish-web: the site's index.html names no hopscape.data to wait for")
data_bytes = os.path.getsize(os.path.join(out, "hopscape.data"))
page = data_link.sub(lambda m: re.sub(r'data-bytes="\d+"', f'data-bytes="{data_bytes}"', m.group(0))
                     + game_links, page, count=1)
if run_name:
    watch = f"{quoted(name)}/{quoted(run_name)}"
    # In the header, before the status line: whether or not the site has a studio.
    page = re.sub(r'^.*<span id="status".*\n',
                  lambda m: f'  <a id="watch-run" class="button" href="?replay={e(watch)}" '
                            f'data-text="watchBest">Watch the best run</a>\n' + m.group(0),
                  page, count=1, flags=re.M)
    if "watch-run" not in page:
        sys.exit("publish-web: the site's index.html has no place for the run's link")
if not studio:
    page = re.sub(r'^.*"studio-link".*\n', "", page, flags=re.M)
page = page.replace('<meta name="description" content="Small side-view platform games, played in the browser.">',
                    f'<meta name="description" content="{e(note or title)}">', 1)
with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
    f.write(page)

# The game is its own app: its manifest names it and starts it, and its
# icons are its title screen (whole-factor scaling only: 192 the middle of
# it, 512 twice its size on its own edge colour, 32 scaled down by 7).
# Run in the folder on names of its own: ImageMagick reads a "FORMAT:" or a
# "[…]" in a path as its own syntax.
edge = subprocess.run(["convert", "preview.png", "-format", "%[pixel:p{0,0}]", "info:"],
                      check=True, capture_output=True, text=True, cwd=out).stdout.strip()
for size, args in ((32, ["-scale", "32x32"]),
                   (192, ["-gravity", "center", "-crop", "192x192+0+0", "+repage"]),
                   (512, ["-scale", "200%", "-background", edge, "-gravity", "center",
                          "-extent", "512x512"])):
    subprocess.run(["convert", "preview.png", *args, "-strip", f"icon-{size}.png"], check=True,
                   cwd=out)


def short(text, most=12):
    """A name for under an icon: whole words within `most` characters."""
    if len(text) <= most:
        return text
    words = ""
    for w in text.split():
        if len(words) + len(w) + (1 if words else 0) > most:
            break
        words = f"{words} {w}" if words else w
    return words or text[:most]


manifest = json.load(open(os.path.join(site, "manifest.webmanifest"), encoding="utf-8"))
manifest.update({
    "id": "./", "name": title, "short_name": short(title), "description": note or title,
    "start_url": "./", "scope": "./",
    "icons": [{"src": f"icon-{n}.png", "sizes": f"{n}x{n}", "type": "image/png"}
              for n in (192, 512)],
})
with open(os.path.join(out, "manifest.webmanifest"), "w", encoding="utf-8") as f:
    json.dump(manifest, f, ensure_ascii=False, indent=2)
    f.write("\n")

# The offline copy knows this folder's own files. Run in the folder, so
# that no character of its path reaches CMake, whose lists split on ";".
subprocess.run(["cmake", "-DSITE=.", f"-DTEMPLATE={os.path.join(here, 'web/sw.js')}", "-P",
                os.path.join(here, "cmake/web-worker.cmake")], check=True, cwd=out)
print(f"published {shown(title)} in {shown(out)}")
PY
