# Shared by the real-window tests (sourced): the work folder and the cleanup
# of what a test started, failing with the program's log, program folders of
# their own and a virtual X display.
#
# A test sets `program`, calls e2e_begin, keeps the processes it starts in
# app_pid and wm_pid, and sets passed=1 when everything held.

# e2e_begin NAME: a fresh work folder under $TMPDIR, cleaned up on exit.
e2e_begin() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  xvfb_pid=""
  wm_pid=""
  app_pid=""
  passed=0
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
}

e2e_cleanup() {
  local pid
  for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  if [[ $passed == 1 && "${HOPSCAPE_E2E_KEEP:-}" != 1 ]]; then
    rm -rf "$work"
  else
    echo "work folder kept: $work"
  fi
}

fail() {
  echo "FAIL: $*"
  [[ -f "$work/program.log" ]] && sed 's/^/  program: /' "$work/program.log"
  exit 1
}

# A folder of its own for each program: the program writes its settings into
# the system folder beside it, and only one copy runs per program folder.
make_program_dir() {
  mkdir -p "$1"
  cp -R "$(dirname "$program")/system" "$1/system"
  rm -f "$1/system/config.dat" "$1/system/comfort.ini" "$1/system/"*.sav \
    "$1/system/.hopscape.lock"
}

# A 640 x 480 virtual display, exported as DISPLAY. -displayfd lets the
# server pick a free display number itself.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
  done
  [[ -s "$work/display" ]] || fail "Xvfb gave no display number"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# Waits for the window captioned exactly CAPTION and gives it the keyboard;
# sets wid. Polled rather than --sync: a window that goes away during the
# search ends xdotool with an X error.
focus_window() {  # caption, what
  wid=""
  for _ in $(seq 40); do
    wid=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) || true
    [[ -n "$wid" ]] && break
    sleep 0.5
  done
  [[ -n "$wid" ]] || fail "$2: no window captioned \"$1\" within 20 s"
  xdotool windowfocus --sync "$wid" || fail "$2: cannot give the window the keyboard"
}

# A key press held for a few frames, so the program's frame loop sees it.
press() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
  sleep 0.15
}
