#!/usr/bin/env bash
# The desktop program in a real (virtual) X window, played with the keyboard
# as a person would: title, a round with its time line counting down, the
# pause screen, back to the title, and "Exit". Screens are checked against the
# headless runner's pictures of the same moments, pixel for pixel where the
# screen does not depend on timing. Also reports the real loop's frame period.
#
# Usage: desktop_test.sh HOPSCAPE HOPSCAPE_SIM SOURCE_DIR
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
game="$source_dir/games/sample/sample.agm"

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (Debian packages xvfb and xdotool)"
    exit 77
  fi
done
for tool in import convert compare; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool (imagemagick) is not installed"; exit 1; }
done

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
e2e_begin hopscape-e2e

# ---- The runner's pictures of the same moments --------------------------------
# Passes: SPACE tapped at 20..22 starts the round; Q at 60 pauses; SPACE at 80
# returns to the title; DOWN three times moves the cursor to "Exit".
make_program_dir "$work/sim"
mkdir -p "$work/ref"
cat > "$work/keys.txt" <<'EOF'
20 down SPACE
22 up SPACE
60 down Q
62 up Q
80 down SPACE
82 up SPACE
110 tap DOWN
115 tap DOWN
120 tap DOWN
EOF
shots=(--screenshot "10=$work/ref/title.png" --screenshot "70=$work/ref/pause.png"
  --screenshot "100=$work/ref/title-again.png" --screenshot "130=$work/ref/title-exit.png")
"$sim" --program-dir "$work/sim" --command-line "$game" --input "$work/keys.txt" --frames 130 \
  "${shots[@]}" || fail "the headless runner failed"

# Every frame of the early round, for the time line: nothing but the count
# changes in the top rows until the enemies come near (well after pass 150).
mkdir -p "$work/ref/round"
round_shots=()
for pass in $(seq 21 150); do round_shots+=(--screenshot "$pass=$work/ref/round/$pass.png"); done
printf '20 down SPACE\n22 up SPACE\n' > "$work/round-keys.txt"
"$sim" --program-dir "$work/sim" --command-line "$game" --input "$work/round-keys.txt" \
  --frames 150 "${round_shots[@]}" || fail "the headless runner failed"

# The time line: the top rows of the screen, as raw pixels.
mkdir -p "$work/ref/time-line"
convert "$work"/ref/round/{21..150}.png -crop 224x30+0+0 +repage -alpha off \
  "$work/ref/time-line/%d.ppm"
for i in $(seq 0 129); do
  echo "$(md5sum <"$work/ref/time-line/$i.ppm" | cut -c1-32) $((21 + i))"
done >"$work/ref/time-lines.txt"
time_line_digest() { convert "$1" -crop 224x30+0+0 +repage -alpha off ppm:- | md5sum | cut -c1-32; }

# ---- The virtual display ------------------------------------------------------
start_xvfb
echo "virtual display $DISPLAY"

# ---- The program ----------------------------------------------------------------
make_program_dir "$work/app"
cp "$program" "$work/app/hopscape"
(
  cd "$work/app"
  exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy HOPSCAPE_SCALE=1 \
    HOPSCAPE_FRAME_STATS="$work/frames.txt" ./hopscape "$game"
) >"$work/program.log" 2>&1 &
app_pid=$!

# The caption carries the game's title once the game is loaded.
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Hopscape Sample$' | head -n1) ||
  fail "no window captioned \"Hopscape Sample\" within 20 s"
[[ -n "$wid" ]] || fail "no window captioned \"Hopscape Sample\""
xdotool windowfocus --sync "$wid" || fail "cannot give the window the keyboard"
sleep 1


shot() { import -window "$wid" "png:$work/$1.png" || fail "cannot take a screenshot ($1)"; }

# Raw pixels of a region (WxH+X+Y) or of the whole picture.
pixels() { convert "$1" ${2:+-crop "$2" +repage} -alpha off ppm:- | md5sum | cut -c1-32; }

same_picture() {  # name, real, reference, [region]
  local real expected
  real=$(pixels "$2" "${4:-}") || fail "$1: cannot read $2"
  expected=$(pixels "$3" "${4:-}") || fail "$1: cannot read $3"
  if [[ "$real" != "$expected" ]]; then
    local tag=${1// /-} differing
    convert "$2" ${4:+-crop "$4" +repage} -alpha off "$work/$tag-real.png"
    convert "$3" ${4:+-crop "$4" +repage} -alpha off "$work/$tag-expected.png"
    differing=$(compare -metric AE "$work/$tag-real.png" "$work/$tag-expected.png" \
      "$work/$tag-diff.png" 2>&1 || true)
    fail "$1: the window differs from the runner's picture ($differing pixels; $work/$tag-diff.png)"
  fi
  echo "ok: $1"
}

# Title screen: the menu picture covers the moving backdrop, so the whole
# window is the runner's title frame.
shot title
[[ "$(identify -format '%wx%h' "$work/title.png")" == 224x224 ]] ||
  fail "the window is $(identify -format '%wx%h' "$work/title.png"), not 224x224"
same_picture "title screen" "$work/title.png" "$work/ref/title.png"

# A round, started by the jump key on its release; the time line counts down.
press space
sleep 0.3
shot round-1
sleep 1
shot round-2
# The runner's pass whose time line the window showed, or nothing.
pass_of_time_line() { awk -v d="$1" '$1 == d { print $2; exit }' "$work/ref/time-lines.txt"; }
d1=$(time_line_digest "$work/round-1.png") || fail "cannot read round-1.png"
d2=$(time_line_digest "$work/round-2.png") || fail "cannot read round-2.png"
first=$(pass_of_time_line "$d1")
second=$(pass_of_time_line "$d2")
[[ -n "$first" ]] || fail "round: the first time line is none of the runner's (round-1.png)"
[[ -n "$second" ]] || fail "round: the second time line is none of the runner's (round-2.png)"
((second > first)) || fail "round: the time line did not count down (passes $first, $second)"
echo "ok: round started, time line counting down (as the runner's passes $first then $second)"

# The pause screen: its panel is the same whatever the round's state.
press q
sleep 0.3
shot pause-1
same_picture "pause panel" "$work/pause-1.png" "$work/ref/pause.png" 224x62+0+139
# A quiet stretch with no screenshots, so the frame period has a few hundred
# frames to go on.
sleep 3
shot pause-2
same_picture "pause holds still" "$work/pause-2.png" "$work/pause-1.png"

# Back to the title with the jump key, cursor on "Start" as before.
press space
sleep 0.3
shot title-again
same_picture "back to the title" "$work/title-again.png" "$work/ref/title-again.png"

# "Exit": no save file, so DOWN goes Start, Open, Option, Exit.
press Down
press Down
press Down
sleep 0.2
shot title-exit
same_picture "cursor on Exit" "$work/title-exit.png" "$work/ref/title-exit.png"
press space

# Waits up to SECONDS for the program to end by itself; fails unless its status is 0.
wait_for_end() {  # seconds, what
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "$2: the program is still running after $1 s"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  ((status == 0)) || fail "$2: the program ended with status $status"
}

# The program ends by itself.
wait_for_end 10 "\"Exit\""
echo "ok: ended through \"Exit\" with status 0"

printf '#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,""\r\n' > "$work/expected-config.dat"
[[ -f "$work/app/system/config.dat" ]] || fail "system/config.dat was not written"
cmp -s "$work/app/system/config.dat" "$work/expected-config.dat" ||
  fail "system/config.dat holds $(od -c "$work/app/system/config.dat" | head -n3)"
echo "ok: system/config.dat written with the default settings"
[[ ! -e "$work/app/system/.hopscape.lock" ]] || fail "the lock file stayed behind after \"Exit\""
echo "ok: no lock file left behind"

# ---- Frame period of the real loop ---------------------------------------------
[[ -s "$work/frames.txt" ]] || fail "no frame statistics written"
stats=$(head -n1 "$work/frames.txt")
echo "frame period under Xvfb: $stats (targets: median 25.0 +- 0.3 ms, p99 under 27 ms)"
median=$(sed -n 's/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$stats")
frames=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' <<<"$stats")
[[ -n "$median" && -n "$frames" ]] || fail "cannot read the frame statistics: $stats"
((frames >= 100)) || fail "only $frames frames measured"
awk -v m="$median" 'BEGIN { exit !(m >= 24 && m <= 26) }' ||
  fail "median frame period $median ms is far from 25 ms"

# ---- A recorded run, replayed by the runner and in the window ---------------------
# Real key presses into `hopscape --record`; the runner and the window then play
# the file back, comparing the state digests at every check line.
make_program_dir "$work/rec"
cp "$program" "$work/rec/hopscape"
(
  cd "$work/rec"
  exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy HOPSCAPE_SCALE=1 \
    ./hopscape --record "$work/run.hopscape-replay" "$game"
) >"$work/program.log" 2>&1 &
app_pid=$!
focus_window "Hopscape Sample" recording
sleep 0.5
press space
xdotool keydown Right
sleep 0.8
press space
sleep 0.4
xdotool keyup Right
press Left
press q
press space
press Down
press Down
press Down
press space
wait_for_end 10 "recording"
grep -q ' down RIGHT$' "$work/run.hopscape-replay" || fail "recording: no RIGHT held in the replay"
grep -q '^check ' "$work/run.hopscape-replay" || fail "recording: no check lines"
echo "ok: recorded $(grep -c '^[0-9]' "$work/run.hopscape-replay") key events," \
  "$(sed -n 's/^end //p' "$work/run.hopscape-replay") passes"

"$sim" --program-dir "$work/sim" --replay "$work/run.hopscape-replay" >"$work/sim-replay.log" 2>&1 ||
  fail "the runner's playback: $(cat "$work/sim-replay.log")"
echo "ok: the runner plays the recording in sync"

(
  cd "$work/rec"
  exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy HOPSCAPE_SCALE=1 \
    ./hopscape --replay "$work/run.hopscape-replay"
) >"$work/program.log" 2>&1 &
app_pid=$!
wait_for_end 60 "the window's playback"
grep -q '^replay in sync$' "$work/program.log" || fail "the window's playback did not end in sync"
echo "ok: the window plays the recording in sync"

passed=1
echo "PASS"
