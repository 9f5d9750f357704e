#!/usr/bin/env bash
# A replay recorded by the installed program plays back: the tree of
# `cmake --install` run as a user would run the package, jump rebound to Z in
# the user's settings file, real key presses into `hopscape --record` under a
# virtual X display, then `hopscape-sim --replay` and `hopscape --replay` from
# the same tree, both in sync, with the user's settings changed meanwhile.
#
# Usage: installed_replay_test.sh BUILD_DIR SOURCE_DIR
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (Debian packages xvfb and xdotool)"
    exit 77
  fi
done

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
e2e_begin hopscape-installed-replay

root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  fail "cmake --install failed: $(cat "$work/install.log")"
home="$work/home"
mkdir -p "$home/config/hopscape" "$work/run"
chmod 700 "$work/run"
printf '#TRUE#,#TRUE#,90,88,37,39,40,38,81,82,""\r\n' >"$home/config/hopscape/config.dat"
game="$root/usr/share/hopscape/games/sample/sample.agm"
as_user() {
  env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$work/run" DISPLAY="${DISPLAY:-}" SDL_VIDEODRIVER="${video:-dummy}" \
    SDL_AUDIODRIVER=dummy HOPSCAPE_SCALE=1 "$@"
}

start_xvfb
video=x11 as_user "$root/usr/bin/hopscape" --record "$work/run.hopscape-replay" "$game" \
  >"$work/program.log" 2>&1 &
app_pid=$!
focus_window "Hopscape Sample" recording
sleep 0.5
# Z starts the round and jumps; Q pauses, Z goes back to the title; Exit.
press z
xdotool keydown Right
sleep 0.8
press z
sleep 0.4
xdotool keyup Right
press q
press z
press Down
press Down
press Down
press z
for _ in $(seq 200); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "recording: the program is still running after 20 s"
status=0
wait "$app_pid" || status=$?
app_pid=""
((status == 0)) || fail "recording: the program ended with status $status"

replay="$work/run.hopscape-replay"
grep -qxF 'settings #TRUE#,#TRUE#,90,88,37,39,40,38,81,82,""' "$replay" ||
  fail "the replay does not hold the user's settings: $(grep '^settings' "$replay")"
grep -q ' down Z$' "$replay" || fail "no Z pressed in the replay"
grep -q '^check ' "$replay" || fail "no check lines in the replay"
echo "ok: recorded with the user's settings, $(sed -n 's/^end //p' "$replay") passes"

# The player changes the settings afterwards: the playback keeps the recorded ones.
printf '#FALSE#,#FALSE#,32,88,37,39,40,38,81,82,""\r\n' >"$home/config/hopscape/config.dat"
as_user "$root/usr/bin/hopscape-sim" --replay "$replay" >"$work/sim.log" 2>&1 ||
  fail "the installed runner's playback: $(cat "$work/sim.log")"
echo "ok: the installed runner plays the recording in sync"
video=x11 as_user "$root/usr/bin/hopscape" --replay "$replay" >"$work/program.log" 2>&1 &
app_pid=$!
for _ in $(seq 600); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the window's playback still runs after 60 s"
wait "$app_pid" || true
app_pid=""
grep -q '^replay in sync$' "$work/program.log" || fail "the window's playback did not end in sync"
echo "ok: the installed program plays the recording in sync in its window"
[[ "$(cat "$home/config/hopscape/config.dat")" == '#FALSE#,#FALSE#,32,88,37,39,40,38,81,82,""'$'\r' ]] ||
  fail "a playback touched the user's settings file"
passed=1
