#!/usr/bin/env bash
# Two real copies of the desktop program in a virtual X display. The first
# shows its title menu with no game; a second, started with a game (a path
# relative to another folder), ends at once, and the first opens that game:
# its caption and its window are checked against the headless runner's
# title picture of the same game. Started again during a round, the second
# copy's game waits: the caption says so (in the player's language), the
# round goes on, and the game opens when the title menu is next shown.
#
# Usage: handoff_test.sh HOPSCAPE HOPSCAPE_SIM SOURCE_DIR
# Exits 77 (skipped) when Xvfb or xdotool is missing. HOPSCAPE_E2E_KEEP=1
# keeps the work folder (screenshots, logs) after a passing run too.
set -euo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: $0 HOPSCAPE HOPSCAPE_SIM SOURCE_DIR" >&2
  exit 2
fi
program=$(realpath "$1")
sim=$(realpath "$2")
source_dir=$(realpath "$3")
games="$source_dir/games/sample"
notice="This game opens when you are back at the title menu"

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (Debian packages xvfb and xdotool)"
    exit 77
  fi
done
for tool in import convert; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool (imagemagick) is not installed"; exit 1; }
done

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
e2e_begin hopscape-handoff

# A second game: the sample under another title.
mkdir -p "$work/other"
cp "$games"/* "$work/other/"
sed -i '1s/^"Hopscape Sample"/"Hopscape Waiting"/' "$work/other/sample.agm"

# The runner's pictures of both games' title menus.
make_program_dir "$work/sim"
"$sim" --program-dir "$work/sim" --command-line "$games/sample.agm" --frames 10 \
  --screenshot "10=$work/ref-title.png" || fail "the headless runner failed"
"$sim" --program-dir "$work/sim" --command-line "$work/other/sample.agm" --frames 10 \
  --screenshot "10=$work/ref-other.png" || fail "the headless runner failed"

start_xvfb
echo "virtual display $DISPLAY"

# The first copy: the title menu without a game, working in its own folder,
# in English, with the build's catalogues beside it.
make_program_dir "$work/app"
cp "$program" "$work/app/hopscape"
cp -R "$(dirname "$program")/locale" "$work/app/locale"
(
  cd "$work/app"
  exec env -u LC_ALL -u LC_MESSAGES LANGUAGE=en SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    HOPSCAPE_SCALE=1 ./hopscape
) >"$work/program.log" 2>&1 &
app_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Hopscape$' | head -n1) ||
  fail "no window captioned \"Hopscape\" within 20 s"
[[ -n "$wid" ]] || fail "no window captioned \"Hopscape\""
sleep 0.5

# A second copy of the same program, started in the games' folder with a
# relative path; it must end by itself, with status 0, well within 10 s.
second() {  # game argument[, folder]
  local begun ended status=0
  begun=$(date +%s%N)
  (
    cd "${2:-$games}"
    exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy HOPSCAPE_SCALE=1 \
      timeout 20 "$work/app/hopscape" "$1"
  ) >>"$work/second.log" 2>&1 || status=$?
  ended=$(date +%s%N)
  ((status == 0)) || fail "the second copy ($1) ended with status $status"
  (((ended - begun) / 1000000 < 10000)) ||
    fail "the second copy ($1) took $(((ended - begun) / 1000000)) ms to end"
  kill -0 "$app_pid" 2>/dev/null || fail "the first copy ended"
  echo "ok: the second copy ($1) ended by itself in $(((ended - begun) / 1000000)) ms"
}

# The first copy's caption, polled until it reads $1 (up to $2 seconds).
caption_becomes() {
  local now=""
  for _ in $(seq $(($2 * 10))); do
    now=$(xdotool getwindowname "$wid" 2>/dev/null) || true
    [[ "$now" == "$1" ]] && return 0
    sleep 0.1
  done
  fail "the first copy's caption is \"$now\", not \"$1\", after $2 s"
}

pixels() { convert "$1" -alpha off ppm:- | md5sum | cut -c1-32; }

# ---- On the title menu: the handed-over game opens --------------------------------
second sample.agm
caption_becomes "Hopscape Sample" 10
windows=$(xdotool search --onlyvisible --name '^Hopscape' | wc -l)
((windows == 1)) || fail "$windows windows shown, not the first copy's alone"
sleep 0.5
import -window "$wid" "png:$work/title.png" || fail "cannot take a screenshot"
if [[ "$(pixels "$work/title.png")" != "$(pixels "$work/ref-title.png")" ]]; then
  fail "the first copy's window is not the runner's title of the game ($work/title.png)"
fi
echo "ok: the first copy opened the handed-over game: its title menu, as the runner's"

# ---- During a round: the game waits for the title menu ---------------------------
xdotool windowfocus --sync "$wid" || fail "cannot give the window the keyboard"
xdotool keydown space
sleep 0.1
xdotool keyup space
sleep 0.5
second sample.agm "$work/other"
caption_becomes "$notice" 5
echo "ok: during a round the caption says the handed-over game waits"
caption_becomes "Hopscape Sample" 5
import -window "$wid" "png:$work/round.png" || fail "cannot take a screenshot"
if [[ "$(pixels "$work/round.png")" == "$(pixels "$work/ref-title.png")" ]]; then
  fail "the round did not go on ($work/round.png)"
fi
echo "ok: the round went on with the game it had"
# Pause (Q), then back to the title menu (Space): the waiting game opens.
xdotool keydown q
sleep 0.1
xdotool keyup q
sleep 0.5
xdotool keydown space
sleep 0.1
xdotool keyup space
caption_becomes "Hopscape Waiting" 5
sleep 0.5
import -window "$wid" "png:$work/waited.png" || fail "cannot take a screenshot"
if [[ "$(pixels "$work/waited.png")" != "$(pixels "$work/ref-other.png")" ]]; then
  fail "the waiting game's title menu is not the runner's ($work/waited.png)"
fi
echo "ok: back on the title menu the waiting game opened: its title menu, as the runner's"

passed=1
echo "PASS"
