#!/usr/bin/env bash
# The desktop program with the sample game on a virtual X server, measured as
# a player would notice it: the share of one processor core it takes on the
# title screen and in play (its own processor time, all threads), the frame
# period, its resident memory in play and what that is made of, and the time
# from process start to the first frame on screen. Not a test: the figures
# depend on the machine and on what else runs on it, so the load average is
# printed with them.
#
# Usage: bench/desktop.sh [BUILD_DIR] [SECONDS]
#   BUILD_DIR holding the hopscape program (default: build); SECONDS on each
#   screen (default 20). Needs Xvfb and xdotool.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "${1:-$here/build}")"
seconds="${2:-20}"
program="$build/hopscape"
game="$here/games/sample/sample.agm"
[[ -x "$program" ]] || { echo "no program at $program (build it first)" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/hopscape-bench.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [[ -n "${HOPSCAPE_BENCH_KEEP:-}" ]] || rm -rf "$work"
}
trap cleanup EXIT

# A screen of a usual size, so that the window takes its usual scale.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

now_us() { date +%s%6N; }
# Processor time of every thread of the process, nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
status_kb() { awk -v k="$2:" '$1 == k { print $2 }' /proc/"$1"/status; }

# Starts the program in a fresh program folder; sets app_pid and started_us.
launch() {
  rm -rf "$work/app" "$work/frames.txt"
  mkdir -p "$work/app"
  # The program keeps its settings beside itself: a copy of its own.
  cp -R "$build/system" "$work/app/system"
  cp "$program" "$work/app/hopscape"
  rm -f "$work/app/system/config.dat" "$work/app/system/"*.sav "$work/app/system/.hopscape.lock"
  started_us=$(now_us)
  (
    cd "$work/app"
    exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" ${SDL_RENDER_DRIVER:+SDL_RENDER_DRIVER="$SDL_RENDER_DRIVER"} \
      HOPSCAPE_FRAME_STATS="$work/frames.txt" ./hopscape "$game"
  ) >"$work/program.log" 2>&1 &
  app_pid=$!
}

# Asks the program to close (as the window's close box does) and waits.
finish() {
  kill -TERM "$app_pid"
  wait "$app_pid" || true
  app_pid=""
}

stat_field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$work/frames.txt"; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# ---- Start-up: five starts, the median ----------------------------------------
starts=()
for _ in 1 2 3 4 5; do
  launch
  timeout 20 xdotool search --sync --onlyvisible --name '^Hopscape Sample$' >/dev/null
  sleep 0.5
  finish
  first=$(stat_field first_frame_unix_us)
  [[ -n "$first" && "$first" != 0 ]] || { echo "no first frame recorded" >&2; exit 1; }
  starts+=($(((first - started_us) / 1000)))
done
startup_ms=$(printf '%s\n' "${starts[@]}" | sort -n | sed -n 3p)

# ---- Title screen, then play ---------------------------------------------------
launch
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Hopscape Sample$' | head -n1)
xdotool windowfocus --sync "$wid"
sleep 2
c0=$(cpu_ns "$app_pid"); t0=$(now_us)
sleep "$seconds"
c1=$(cpu_ns "$app_pid"); t1=$(now_us)
title_cpu=$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.1f", c / (t * 10) }')

# The jump key starts a round; the player then walks right and jumps now and
# then, so that the level scrolls and enemies move.
xdotool keydown space; sleep 0.1; xdotool keyup space
sleep 1
c0=$(cpu_ns "$app_pid"); t0=$(now_us)
end=$((t0 + seconds * 1000000))
rss_kb=0
while (($(now_us) < end)); do
  xdotool keydown Right; sleep 0.6; xdotool keydown space; sleep 0.2; xdotool keyup space
  sleep 0.4; xdotool keyup Right; sleep 0.3
  rss=$(status_kb "$app_pid" VmRSS)
  ((rss > rss_kb)) && rss_kb=$rss && cp /proc/"$app_pid"/smaps "$work/smaps" 2>/dev/null || true
done
c1=$(cpu_ns "$app_pid"); t1=$(now_us)
play_cpu=$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.1f", c / (t * 10) }')
anon_kb=$(status_kb "$app_pid" RssAnon)
file_kb=$(status_kb "$app_pid" RssFile)
threads=$(status_kb "$app_pid" Threads)
finish

echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo "cpu_title_percent=$title_cpu cpu_play_percent=$play_cpu (of one core; target <= 3)"
echo "frame_period: $(head -n1 "$work/frames.txt") (target median 25.0, p99 <= 25.5)"
echo "startup_ms=$startup_ms (median of ${starts[*]}; target <= 150)"
echo "rss_play_mb=$((rss_kb / 1024)) (anonymous $((anon_kb / 1024)) MB, files $((file_kb / 1024)) MB, $threads threads)"
# The largest parts of the peak: each mapping's resident size, by what it maps.
if [[ -s "$work/smaps" ]]; then
  echo "largest parts (MB):"
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6 ? $6 : "[anonymous]") }
       $1 == "Rss:" { kb[name] += $2 }
       END { for (n in kb) if (kb[n] >= 1024) printf "  %6.1f  %s\n", kb[n] / 1024, n }' \
    "$work/smaps" | sort -rn | head -n 12
fi
