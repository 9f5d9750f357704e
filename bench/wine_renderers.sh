#!/usr/bin/env bash
# The Windows program under wine on a virtual X server, once with each of
# SDL's renderers: the time from process start to the first frame on screen
# (median of three starts) and the share of one processor core taken in play
# by the program, by wineserver and by the X server (which draws what
# OpenGL asks of it). "default" leaves SDL_RENDER_DRIVER unset, as a player
# does; the renderer SDL really took is printed beside the one asked for.
# Not a test: the figures depend on the machine and on what else runs on it,
# so the load average is printed with them.
#
# Usage: bench/wine_renderers.sh STAGE_DIR [SECONDS] [RENDERER...]
#   STAGE_DIR: the unpacked portable program (scripts/windows.sh makes
#   dist/hopscape-<version>-win64); SECONDS in play (default 15); renderers
#   (default: default direct3d direct3d11 direct3d12 opengl opengles2 software).
#   Needs wine, Xvfb and xdotool.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
stage="$(realpath "$1")"
seconds="${2:-15}"
shift $(($# >= 2 ? 2 : 1))
renderers=("$@")
((${#renderers[@]})) ||
  renderers=(default direct3d direct3d11 direct3d12 opengl opengles2 software)
game="$here/games/sample/sample.agm"
[[ -f "$stage/hopscape.exe" ]] || { echo "no hopscape.exe in $stage" >&2; exit 1; }
for tool in wine wineserver Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/hopscape-wine-bench.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [[ -n "${HOPSCAPE_BENCH_KEEP:-}" ]] || rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$work/home"
mkdir -p "$HOME"
# A screen of a usual size, so that the window takes its usual scale.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
# The server stays up between the runs, as it does for a player. It is the
# one whose folder is named after the prefix's device and inode.
wineserver -p
server_dir="server-$(printf %x "$(stat -c %d "$WINEPREFIX")")"
server_dir+="-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
server_pid=""
for _ in $(seq 50); do
  for pid in $(pgrep wineserver); do
    [[ "$(readlink "/proc/$pid/cwd")" == */"$server_dir" ]] && server_pid=$pid
  done
  [[ -n "$server_pid" ]] && break
  sleep 0.1
done
[[ -n "$server_pid" ]] || { echo "cannot find this prefix's wineserver" >&2; exit 1; }

now_us() { date +%s%6N; }
# Processor time of every thread of a process, nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
share() { awk -v c="$1" -v t="$2" 'BEGIN { printf "%.1f", c / (t * 10) }'; }
press() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep 0.25; }

# Starts the program in a fresh folder with a renderer; sets app_pid. False
# when no window shows within a minute.
launch() {  # renderer
  rm -rf "$work/app" "$work/frames.txt"
  mkdir -p "$work/app/system"
  cp "$stage/hopscape.exe" "$work/app/"
  cp -R "$stage/fonts" "$stage/locale" "$work/app/"
  cp "$stage"/system/*.wav "$work/app/system/"
  local asked=()
  [[ "$1" == default ]] || asked=(SDL_RENDER_DRIVER="$1")
  started_us=$(now_us)
  (cd "$work/app" && exec env -u SDL_RENDER_DRIVER -u SDL_VIDEODRIVER "${asked[@]}" \
    SDL_AUDIODRIVER=dummy HOPSCAPE_FRAME_STATS="Z:$work/frames.txt" \
    wine ./hopscape.exe "Z:$game") >"$work/program.log" 2>&1 &
  app_pid=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Hopscape Sample$' | head -n1) ||
    true
  [[ -n "$wid" ]] || { stop; return 1; }
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
}

stop() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# Ends the program through the title menu's "Exit" (the frame statistics are
# written on the way out).
finish() {
  press Down
  press Down
  press Down
  press space
  wait "$app_pid" || true
  app_pid=""
}

stat_field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" "$work/frames.txt" | tr -d '\r'; }

# One start unmeasured: wine's first start of a program loads its libraries
# from disk, which would count against the first renderer only.
launch software && finish

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-11s %-11s %10s %9s %10s %8s\n' asked took startup_ms play_cpu wineserver xvfb
for r in "${renderers[@]}"; do
  starts=()
  for _ in 1 2 3; do
    launch "$r" || break
    sleep 1
    finish
    first=$(stat_field first_frame_unix_us)
    [[ -n "$first" && "$first" != 0 ]] || { echo "$r: no first frame recorded" >&2; exit 1; }
    starts+=($(((first - started_us) / 1000)))
  done
  if ((${#starts[@]} < 3)); then
    printf '%-11s no window\n' "$r"
    continue
  fi
  startup_ms=$(printf '%s\n' "${starts[@]}" | sort -n | sed -n 2p)
  took=$(stat_field renderer)

  launch "$r" || { printf '%-11s no window\n' "$r"; continue; }
  sleep 2
  # The jump key starts a round; the player then walks right and jumps now
  # and then, so that the level scrolls and enemies move.
  press space
  sleep 1
  c0=$(cpu_ns "$app_pid"); s0=$(cpu_ns "$server_pid"); x0=$(cpu_ns "$xvfb_pid"); t0=$(now_us)
  end=$((t0 + seconds * 1000000))
  while (($(now_us) < end)); do
    xdotool keydown Right; sleep 0.6; xdotool keydown space; sleep 0.2; xdotool keyup space
    sleep 0.4; xdotool keyup Right; sleep 0.3
  done
  c1=$(cpu_ns "$app_pid"); s1=$(cpu_ns "$server_pid"); x1=$(cpu_ns "$xvfb_pid"); t1=$(now_us)
  stop
  printf '%-11s %-11s %10s %8s%% %9s%% %7s%%\n' "$r" "$took" "$startup_ms" \
    "$(share $((c1 - c0)) $((t1 - t0)))" "$(share $((s1 - s0)) $((t1 - t0)))" \
    "$(share $((x1 - x0)) $((t1 - t0)))"
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
