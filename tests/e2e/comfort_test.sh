#!/usr/bin/env bash
# The window's comfort keys on the real program in a virtual X window: F11
# and Alt+Enter switch between the 224 x scale window and the whole screen
# and back; Ctrl+Plus and Ctrl+Minus change the window's scale; F12 leaves a
# 224 x 224 PNG in the user's pictures that is the runner's picture of the
# same frame. The choices land in the comfort file, never the settings file.
#
# Usage: comfort_test.sh HOPSCAPE HOPSCAPE_SIM SOURCE_DIR
# Exits 77 (skipped) when Xvfb, xdotool or openbox is missing. A window
# manager is needed: fullscreen is a request the window manager carries out.
set -euo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: $0 HOPSCAPE HOPSCAPE_SIM SOURCE_DIR" >&2
  exit 2
fi
program=$(realpath "$1")
sim=$(realpath "$2")
source_dir=$(realpath "$3")
game="$source_dir/games/sample/sample.agm"

for tool in Xvfb xdotool openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (Debian packages xvfb, xdotool and openbox)"
    exit 77
  fi
done
command -v convert >/dev/null || { echo "FAIL: convert (imagemagick) is not installed"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
e2e_begin hopscape-comfort

# The runner's title frame: the menu covers the moving backdrop.
make_program_dir "$work/sim"
"$sim" --program-dir "$work/sim" --command-line "$game" --frames 10 \
  --screenshot "10=$work/title-ref.png" || fail "the headless runner failed"

start_xvfb
openbox --sm-disable --config-file /dev/null >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

# A home of its own: screenshots go to its Pictures/Hopscape. In English,
# with the build's catalogues beside the program.
mkdir -p "$work/home"
make_program_dir "$work/app"
cp "$program" "$work/app/hopscape"
cp -R "$(dirname "$program")/locale" "$work/app/locale"
(
  cd "$work/app"
  exec env -u LC_ALL -u LC_MESSAGES LANGUAGE=en HOME="$work/home" \
    XDG_CONFIG_HOME="$work/home/.config" SDL_VIDEODRIVER=x11 \
    SDL_AUDIODRIVER=dummy HOPSCAPE_SCALE=1 ./hopscape "$game"
) >"$work/program.log" 2>&1 &
app_pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Hopscape Sample$' | head -n1) ||
  fail "no window captioned \"Hopscape Sample\" within 20 s"
xdotool windowfocus --sync "$wid" || fail "cannot give the window the keyboard"
sleep 1

size() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: *//p'; }
# Waits up to 3 s for the window to take a size.
expect_size() {  # what, size
  local now=""
  for _ in $(seq 30); do
    now=$(size)
    [[ "$now" == "$2" ]] && { echo "ok: $1 ($2)"; return; }
    sleep 0.1
  done
  fail "$1: the window is $now, not $2"
}
key() { xdotool key --window "$wid" --delay 80 "$@"; sleep 0.3; }

expect_size "window at scale 1" 224x224
key F11
expect_size "F11: fullscreen" 640x480
key F11
expect_size "F11 again: the window is back" 224x224
key alt+Return
expect_size "Alt+Enter: fullscreen" 640x480
key alt+Return
expect_size "Alt+Enter again: the window is back" 224x224
key ctrl+plus
expect_size "Ctrl+Plus: scale 2" 448x448
key ctrl+plus
expect_size "Ctrl+Plus: no larger than the screen allows" 448x448
key ctrl+minus
expect_size "Ctrl+Minus: scale 1" 224x224
key ctrl+KP_Add
expect_size "Ctrl with the keypad's plus" 448x448
key ctrl+KP_Subtract
expect_size "Ctrl with the keypad's minus" 224x224

key F12
folder="$work/home/Pictures/Hopscape"
shots=("$folder"/*.png)
[[ -f "${shots[0]}" && ${#shots[@]} == 1 ]] || fail "F12: no single screenshot in $folder"
[[ "$(basename "${shots[0]}")" == "Hopscape Sample "*.png ]] ||
  fail "F12: the screenshot is named $(basename "${shots[0]}")"
[[ "$(identify -format '%wx%h' "${shots[0]}")" == 224x224 ]] || fail "F12: not 224x224"
pixels() { convert "$1" -alpha off ppm:- | md5sum | cut -c1-32; }
[[ "$(pixels "${shots[0]}")" == "$(pixels "$work/title-ref.png")" ]] ||
  fail "F12: the screenshot differs from the runner's title frame"
echo "ok: F12 saved the runner's title frame"
xdotool search --name '^Screenshot saved$' >/dev/null || fail "F12: no \"Screenshot saved\" caption"
sleep 2.5
xdotool search --name '^Hopscape Sample$' >/dev/null || fail "the game's caption did not come back"
echo "ok: \"Screenshot saved\" for two seconds, then the game's caption"

# The comfort keys reached no game key: the title menu did not move or start.
key F12
shots=("$folder"/*.png)
[[ ${#shots[@]} == 2 ]] || fail "a second F12 did not leave a second file"
[[ "$(pixels "${shots[1]}")" == "$(pixels "$work/title-ref.png")" ]] ||
  fail "the title menu changed under the comfort keys"
echo "ok: a second screenshot beside the first, the title menu untouched"

grep -qx 'scale=1' "$work/app/system/comfort.ini" || fail "comfort.ini: $(cat "$work/app/system/comfort.ini")"
grep -qx 'fullscreen=off' "$work/app/system/comfort.ini" || fail "comfort.ini lost fullscreen"
[[ ! -e "$work/app/system/config.dat" ]] || fail "the settings file was written by a comfort"
echo "ok: choices in comfort.ini, the settings file untouched"

passed=1
echo "PASS"
