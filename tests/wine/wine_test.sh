#!/usr/bin/env bash
# The Windows build under wine, against the Linux build on the same inputs:
#  - the headless runner plays the recorded replays and scenario scripts and
#    writes the same traces, media logs, message logs and caption notices as
#    the Linux runner (the only differences allowed: wine names the root
#    folder "Z:/", and messages show paths with "\\"); a game handed over
#    during a round waits for the title menu there too;
#  - the console tools write a Japanese path readably to a console whose
#    code page is 932; the windowed program's --version reaches the command
#    prompt it was started from;
#  - a replay file recorded on Linux plays in sync;
#  - a game in a folder with a Japanese name loads; a game named by a Windows
#    path ("C:\games\...") plays as on Linux; a broken game shows the
#    loader's message, in Japanese where the user's interface language is
#    Japanese and no language variable is set;
#  - the desktop program in a virtual X window shows the runner's title
#    screen pixel for pixel, saves it on F12 in the user's Pictures\Hopscape,
#    starts a round on a key press and ends through "Exit", writing
#    config.dat, drawing with SDL's software renderer; a game handed over by
#    a second copy during a round waits and opens at the next title menu;
#    without the portable marker it writes to %APPDATA%\Hopscape; with no
#    MIDI output and no Timidity the round goes on in silence and the
#    caption says so;
#  - the installer (with the program's icon) installs silently, registers
#    the publisher, size and icon for Settings -> Apps, the installed program
#    starts and keeps its settings in %APPDATA%\Hopscape; the uninstaller
#    and the installer refuse while it runs (writing and removing nothing),
#    and the uninstaller removes it once it has ended;
#  - the desktop program carries its manifest (DPI awareness and the rest).
#
# Usage: wine_test.sh STAGE_DIR LINUX_SIM SOURCE_DIR [SETUP_EXE [ICON]]
# STAGE_DIR is the unpacked portable program (hopscape.exe, hopscape-sim.exe,
# system/, fonts/); ICON the program's hopscape.ico, which the installer and
# the uninstaller must show. Exits 77 (skipped) when wine, Xvfb or xdotool is
# missing.
set -euo pipefail

if [[ $# -lt 3 ]]; then
  echo "usage: $0 STAGE_DIR LINUX_SIM SOURCE_DIR [SETUP_EXE]" >&2
  exit 2
fi
stage=$(realpath "$1")
linux_sim=$(realpath "$2")
source_dir=$(realpath "$3")
setup=${4:+$(realpath "$4")}
icon=${5:+$(realpath "$5")}

for tool in wine wineserver Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (Debian packages wine, wine64, xvfb, xdotool)"
    exit 77
  fi
done
for tool in import convert compare; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool (imagemagick) is not installed"; exit 1; }
done
command -v localedef >/dev/null || { echo "FAIL: localedef (libc-bin) is not installed"; exit 1; }

source "$source_dir/tests/e2e/x_session.sh"
e2e_begin hopscape-wine
# wine's own server goes first: it holds the programs the test started.
trap 'wineserver -k 2>/dev/null || true; e2e_cleanup' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64
# A home of its own: wine links the user's Pictures there (or keeps it in
# the prefix), so screenshots stay in the work folder.
export HOME="$work/home"
mkdir -p "$HOME"
# No Mono or Gecko installers: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

# wine sees the whole Linux tree as drive Z:.
winpath() { echo "Z:$1"; }

# The window program as built carries its manifest: DPI awareness, code page.
python3 "$source_dir/tests/scripts/windows_manifest_test.py" "$source_dir" "$stage/hopscape.exe" \
  "$stage/hopscape-sim.exe" "$stage/hopscape-solve.exe" >"$work/manifest.log" 2>&1 ||
  fail "the programs' manifest: $(grep -v '^ok' "$work/manifest.log")"
echo "ok: every program carries the manifest (per-monitor DPI awareness, UTF-8)"

# ---- The virtual display and a fresh wine prefix ----------------------------------
start_xvfb
wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed: $(tail -5 "$work/wineboot.log")"
wineserver -w

# A program folder per run: the settings land in its system folder, and
# only one copy runs per program folder. The Windows programs have their
# catalogues beside them, as in the zip; the Linux runner reads those of the
# build it comes from.
make_program_dir() {  # folder, with-windows-programs
  mkdir -p "$1/system"
  cp "$source_dir"/assets/system/*.wav "$1/system/"
  if [[ "${2:-}" == win ]]; then
    # As in the zip: portable because of the marker.
    cp "$stage/hopscape.exe" "$stage/hopscape-sim.exe" "$stage/portable.txt" "$1/"
    cp -R "$stage/fonts" "$1/fonts"
    cp -R "$stage/locale" "$1/locale"
  fi
}

# ---- Same inputs, same outputs ------------------------------------------------------
# Both runners' messages in one language, whatever the machine's.
export LANGUAGE=en
# One run of each runner: game (a path), key script, passes, and the game's
# path for the Windows runner when not the same under Z:; writes
# <name>.{lin,win}.{trace,media,messages,notices}.
compare_runs() {  # name, game, script, passes[, Windows path of the game]
  local name=$1 game=$2 script=$3 passes=$4 wingame=${5:-$(winpath "$2")}
  rm -rf "$work/run-lin" "$work/run-win"
  make_program_dir "$work/run-lin"
  make_program_dir "$work/run-win" win
  "$linux_sim" --program-dir "$work/run-lin" --command-line "$game" --input "$script" \
    --frames "$passes" --trace "$work/$name.lin.trace" --media-log "$work/$name.lin.media" \
    --messages "$work/$name.lin.messages" --notices "$work/$name.lin.notices" \
    >"$work/$name.lin.log" 2>&1 ||
    fail "$name: the Linux runner failed: $(cat "$work/$name.lin.log")"
  (cd "$work/run-win" && wine ./hopscape-sim.exe --command-line "$wingame" \
    --input "$(winpath "$script")" --frames "$passes" \
    --trace "$(winpath "$work/$name.win.trace")" --media-log "$(winpath "$work/$name.win.media")" \
    --messages "$(winpath "$work/$name.win.messages")" \
    --notices "$(winpath "$work/$name.win.notices")") >"$work/$name.win.log" 2>&1 ||
    fail "$name: the Windows runner failed: $(cat "$work/$name.win.log")"
  [[ -s "$work/$name.lin.trace" ]] || fail "$name: empty trace"
  cmp -s "$work/$name.lin.trace" "$work/$name.win.trace" ||
    fail "$name: the traces differ: $(diff "$work/$name.lin.trace" "$work/$name.win.trace" | head -c 600)"
  local kind slashes
  for kind in media messages notices; do
    # The same folders, as each system names them.
    slashes=()
    [[ $kind == messages ]] && slashes=(-e 's|\\|/|g')
    sed "${slashes[@]}" -e "s|Z:$work/run-win/|$work/run-lin/|g" -e "s|Z:/|/|g" \
      -e "s|C:/|$WINEPREFIX/drive_c/|g" "$work/$name.win.$kind" >"$work/$name.win.$kind.mapped"
    cmp -s "$work/$name.lin.$kind" "$work/$name.win.$kind.mapped" ||
      fail "$name: the $kind logs differ: $(diff "$work/$name.lin.$kind" "$work/$name.win.$kind.mapped" | head -c 600)"
  done
  echo "ok: $name: trace ($(wc -l <"$work/$name.lin.trace") passes), media log, messages and notices as on Linux"
}

sample="$source_dir/games/sample/sample.agm"
compare_runs replay-clear "$sample" "$source_dir/tests/fixtures/replays/sample_clear.txt" 600
compare_runs replay-miss "$sample" "$source_dir/tests/fixtures/replays/sample_miss.txt" 660
for script in "$source_dir"/tests/wine/scenarios/*.txt; do
  passes=$(sed -n 's/^# passes: *\([0-9]*\).*/\1/p' "$script")
  game=$(sed -n 's/^# game: *//p' "$script")
  compare_runs "scenario-$(basename "$script" .txt)" "$source_dir/${game:-games/sample/sample.agm}" \
    "$script" "${passes:-300}"
done

# A game handed over during a round: the caption says it waits, the round
# goes on, and the game opens when the title menu is next shown (after the
# pause screen's way back), as on Linux.
cat >"$work/handoff.txt" <<KEYS
20 down SPACE
22 up SPACE
60 handoff $source_dir/games/sample/sample_skin.agm
80 down Q
82 up Q
100 down SPACE
102 up SPACE
KEYS
compare_runs handoff-round "$sample" "$work/handoff.txt" 160
grep -qx $'60\tThis game opens when you are back at the title menu' "$work/handoff-round.win.notices" ||
  fail "handoff-round: no notice that the game waits: $(cat "$work/handoff-round.win.notices")"
echo "ok: a game handed over during a round waits for the title menu"

# A replay file written on Linux (by the solver) plays in sync on Windows:
# the game's SHA-256, the seed, the input and every state digest agree.
linux_solve="$(dirname "$linux_sim")/hopscape-solve"
"$linux_solve" --out "$work/clear.hopscape-replay" "$sample" >"$work/solve.log" 2>&1 ||
  fail "the solver found no clear: $(cat "$work/solve.log")"
rm -rf "$work/run-lin" "$work/run-win"
make_program_dir "$work/run-lin"
make_program_dir "$work/run-win" win
"$linux_sim" --program-dir "$work/run-lin" --replay "$work/clear.hopscape-replay" \
  --trace "$work/replay-file.lin.trace" >"$work/replay-file.lin.log" 2>&1 ||
  fail "replay file: the Linux runner: $(cat "$work/replay-file.lin.log")"
(cd "$work/run-win" && wine ./hopscape-sim.exe --replay "$(winpath "$work/clear.hopscape-replay")" \
  --trace "$(winpath "$work/replay-file.win.trace")") >"$work/replay-file.win.log" 2>&1 ||
  fail "replay file: the Windows runner: $(cat "$work/replay-file.win.log")"
grep -q "replay in sync" "$work/replay-file.win.log" ||
  fail "replay file: not in sync on Windows: $(cat "$work/replay-file.win.log")"
cmp -s "$work/replay-file.lin.trace" "$work/replay-file.win.trace" ||
  fail "replay file: the traces differ"
echo "ok: a replay file recorded on Linux plays in sync on Windows, same trace"

# The Windows playtester, as the zip ships it, clears the sample; its replay
# plays in sync on Linux.
(cd "$work/run-win" && wine "$stage/hopscape-solve.exe" --out "$(winpath "$work/clear-win.hopscape-replay")" \
  "$(winpath "$sample")") >"$work/solve-win.log" 2>&1 ||
  fail "the Windows playtester found no clear: $(cat "$work/solve-win.log")"
# The replay names the game as Windows saw it (Z:/...).
sed 's|^game Z:/|game /|' "$work/clear-win.hopscape-replay" >"$work/clear-win-lin.hopscape-replay"
"$linux_sim" --program-dir "$work/run-lin" --replay "$work/clear-win-lin.hopscape-replay" \
  >"$work/replay-win-file.log" 2>&1 && grep -q "replay in sync" "$work/replay-win-file.log" ||
  fail "the Windows playtester's replay is not in sync on Linux: $(cat "$work/replay-win-file.log")"
echo "ok: the Windows playtester clears the sample, and its replay plays in sync on Linux"

# Under an account named José or 山田 the temporary folder, where the
# playtester confirms its route through a replay, is not ASCII; the folder
# it made there is gone afterwards.
tmp_named="$work/tmp-José-山田"
mkdir -p "$tmp_named"
tmp_windows="$(winpath "$tmp_named" | tr / '\\')"
cp "$stage/hopscape-solve.exe" "$work/run-win/"
(cd "$work/run-win" && LC_ALL=C.UTF-8 wine cmd /c \
  "set TEMP=$tmp_windows&& set TMP=$tmp_windows&& hopscape-solve.exe $(winpath "$sample")") \
  >"$work/solve-temp.log" 2>&1 ||
  fail "the playtester with a non-ASCII %TEMP%: $(cat "$work/solve-temp.log")"
grep -q "clear found" "$work/solve-temp.log" ||
  fail "the playtester with a non-ASCII %TEMP% found no clear: $(cat "$work/solve-temp.log")"
[ -z "$(ls -A "$tmp_named")" ] || fail "the playtester left $(ls "$tmp_named") in %TEMP%"
echo "ok: the playtester confirms its clear with a non-ASCII %TEMP% and leaves nothing there"

# A game in a folder with a Japanese name: the caption shows its title and
# the runs match.
jp="$work/ゲーム/サンプル"
mkdir -p "$jp"
cp "$source_dir"/games/sample/* "$jp/"
printf '20 tap SPACE\n' >"$work/start.txt"
compare_runs japanese-folder "$jp/sample.agm" "$work/start.txt" 200
# A round runs only with a game loaded.
grep -q '"GameMode":3,' "$work/japanese-folder.win.trace" ||
  fail "japanese-folder: the game did not load (no round started)"
echo "ok: a game in a folder with a Japanese name loads"

# A game named by a Windows path, with backslashes as Explorer, the dialog
# and config.dat write it: it plays as the same game does for the Linux
# runner under its Linux path.
mkdir -p "$WINEPREFIX/drive_c/games/sample"
cp "$source_dir"/games/sample/* "$WINEPREFIX/drive_c/games/sample/"
compare_runs windows-path "$WINEPREFIX/drive_c/games/sample/sample.agm" "$work/start.txt" 200 \
  'C:\games\sample\sample.agm'
grep -q '"GameMode":3,' "$work/windows-path.win.trace" ||
  fail "windows-path: the game did not load (no round started)"
echo "ok: a game named C:\\games\\sample\\sample.agm loads and plays as on Linux"

# A broken game: the loader's message, recorded by the runner, as on Linux.
broken="$source_dir/tests/fixtures/games/broken_map_ends.agm"
compare_runs broken-game "$broken" "$work/start.txt" 30
[[ -s "$work/broken-game.win.messages" ]] || fail "broken-game: no message shown"
echo "ok: a broken game shows the loader's message: $(head -c 200 "$work/broken-game.win.messages")"
# A game that is not there: the message names its path as Windows writes it.
compare_runs missing-game "$source_dir/games/sample/none.agm" "$work/start.txt" 30
grep -qF "Z:${source_dir//\//\\}\\games\\sample\\none.agm" "$work/missing-game.win.messages" ||
  fail "missing-game: the message does not show the path with \\: $(cat "$work/missing-game.win.messages")"
echo "ok: a missing game's message shows its path with \\: $(head -c 200 "$work/missing-game.win.messages")"

# Windows sets none of LANGUAGE, LC_ALL, LC_MESSAGES and LANG: the user's
# interface language decides. wine takes it from the Linux locale of
# LC_MESSAGES (a Japanese one is made here), and cmd clears the variables
# wine hands on, so that the runner sees none of them.
mkdir -p "$work/locales"
localedef -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8" >"$work/localedef.log" 2>&1 ||
  fail "cannot make a Japanese locale: $(cat "$work/localedef.log")"
rm -rf "$work/run-lin" "$work/run-win"
make_program_dir "$work/run-lin"
make_program_dir "$work/run-win" win
# The catalogues beside each runner: without them every message stays as the
# code writes it, whatever the language.
cp -R "$(dirname "$linux_sim")/locale" "$work/run-lin/locale"
cp -R "$stage/locale" "$work/run-win/locale"
LANGUAGE=ja "$linux_sim" --program-dir "$work/run-lin" --command-line "$broken" \
  --frames 30 --messages "$work/japanese-ui.lin.messages" >"$work/japanese-ui.lin.log" 2>&1 ||
  fail "japanese-ui: the Linux runner failed: $(cat "$work/japanese-ui.lin.log")"
unset_language="set LANGUAGE=&& set LC_ALL=&& set LC_MESSAGES=&& set LANG="
run_sim="hopscape-sim.exe --command-line $(winpath "$broken") --frames 30"
run_sim+=" --messages $(winpath "$work/japanese-ui.win.messages")"
(cd "$work/run-win" &&
  LOCPATH="$work/locales" LC_MESSAGES=ja_JP.UTF-8 wine cmd /c "$unset_language&& $run_sim") \
  >"$work/japanese-ui.win.log" 2>&1 ||
  fail "japanese-ui: the Windows runner failed: $(cat "$work/japanese-ui.win.log")"
grep -q 'ファイルにこれ以上データがありません' "$work/japanese-ui.lin.messages" ||
  fail "japanese-ui: the Linux runner's message is not in Japanese: $(cat "$work/japanese-ui.lin.messages")"
sed -e 's|\\|/|g' -e "s|Z:/|/|g" "$work/japanese-ui.win.messages" >"$work/japanese-ui.win.messages.mapped"
cmp -s "$work/japanese-ui.lin.messages" "$work/japanese-ui.win.messages.mapped" ||
  fail "japanese-ui: the messages differ: $(diff "$work/japanese-ui.lin.messages" \
    "$work/japanese-ui.win.messages.mapped" | head -c 600)"
echo "ok: with a Japanese interface language and no variables, the messages are Japanese"

# The console tools in a console whose code page is 932 (wine's for a
# Japanese locale), in a pseudo-terminal: a Japanese path in their messages
# reads right.
command -v script >/dev/null || fail "script (bsdutils) is not installed"
in_console() {  # name, command line run in a pseudo-terminal from run-win
  # Wide enough that the console does not wrap a line.
  (cd "$work/run-win" && LOCPATH="$work/locales" LC_ALL=ja_JP.UTF-8 \
    script -qec "stty cols 1000; $2" /dev/null) \
    >"$work/$1.console" 2>&1 </dev/null || true
}
in_console sim-console "wine hopscape-sim.exe --input '$(winpath "$jp/なし.txt")' --frames 1"
grep -q 'ゲーム/サンプル/なし\.txt' "$work/sim-console.console" ||
  fail "hopscape-sim.exe: the path is not readable in the console: $(head -c 300 "$work/sim-console.console")"
in_console solve-console "wine '$stage/hopscape-solve.exe' '$(winpath "$jp/なし.agm")'"
grep -q 'ゲーム/サンプル/なし\.agm' "$work/solve-console.console" ||
  fail "hopscape-solve.exe: the path is not readable in the console: $(head -c 300 "$work/solve-console.console")"
echo "ok: the console tools write a Japanese path readably in a code page 932 console"
# The windowed program's --version: at the prompt it was started from, or,
# started with no output and no console (as from Explorer: wine's start
# passes none on), in a message box.
in_console desktop-version "wine cmd /c hopscape.exe --version"
grep -q 'hopscape [0-9][0-9.]*' "$work/desktop-version.console" ||
  fail "hopscape.exe --version printed nothing at the prompt: $(head -c 300 "$work/desktop-version.console")"
(cd "$work/run-win" && exec wine start /wait hopscape.exe --version </dev/null >/dev/null 2>&1) &
box_pid=$!
box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Hopscape$' | head -n1) ||
  fail "hopscape.exe --version with no output showed no message box"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key --window "$box" Return
for _ in $(seq 100); do kill -0 "$box_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$box_pid" 2>/dev/null && fail "hopscape.exe --version did not end after its message box"
wait "$box_pid" || fail "hopscape.exe --version ended with an error"
echo "ok: hopscape.exe --version reaches the prompt, or a message box"

# ---- The desktop program --------------------------------------------------------------
mkdir -p "$work/ref"
make_program_dir "$work/ref-sim"
cat >"$work/keys.txt" <<'KEYS'
20 down SPACE
22 up SPACE
KEYS
"$linux_sim" --program-dir "$work/ref-sim" --command-line "$sample" --input "$work/keys.txt" \
  --frames 40 --screenshot "10=$work/ref/title.png" --screenshot "30=$work/ref/round.png" ||
  fail "the headless runner failed"

pixels() { convert "$1" ${2:+-crop "$2" +repage} -alpha off ppm:- | md5sum | cut -c1-32; }

timidity_cfg=/etc/timidity/freepats.cfg
[[ -f "$timidity_cfg" ]] || timidity_cfg="$work/no-timidity.cfg"

# Starts the desktop program of a folder with a game; waits for its window.
# The frame statistics go to <folder>.frames.
start_desktop() {  # folder, game (Windows path)[, no-timidity]
  # The renderer is the program's own choice, as a player's would be.
  # MIDI through Timidity (freepats when installed) unless told otherwise:
  # wine has no MIDI output here, and without Timidity the music is silent.
  # The test command runs with SDL_VIDEODRIVER=dummy for the unit tests: the
  # window needs SDL's own choice.
  local midi=(TIMIDITY_CFG="$timidity_cfg")
  [[ "${3:-}" == no-timidity ]] && midi=()
  (cd "$1" && exec env -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER -u TIMIDITY_CFG \
    SDL_AUDIODRIVER=dummy HOPSCAPE_SCALE=1 HOPSCAPE_FRAME_STATS="$(winpath "$1.frames")" \
    "${midi[@]}" wine ./hopscape.exe "$2") \
    >"$work/program.log" 2>&1 &
  app_pid=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Hopscape Sample$' | head -n1) ||
    fail "no window captioned \"Hopscape Sample\" within 60 s"
  [[ -n "$wid" ]] || fail "no window captioned \"Hopscape Sample\""
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowactivate "$wid" 2>/dev/null || true
  sleep 1.5
}

press() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
  sleep 0.25
}

# Ends the program through the title menu's "Exit" (no save file: Start,
# Open, Option, Exit) and waits for it.
exit_desktop() {
  press Down
  press Down
  press Down
  press space
  for _ in $(seq 150); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program is still running 15 s after \"Exit\""
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  ((status == 0)) || fail "the program ended with status $status"
}

# The game named with Windows separators, as Explorer passes it.
make_program_dir "$work/app" win
start_desktop "$work/app" "$(winpath "$sample" | tr / '\\')"
import -window "$wid" "png:$work/title.png" || fail "cannot take a screenshot"
[[ "$(identify -format '%wx%h' "$work/title.png")" == 224x224 ]] ||
  fail "the window is $(identify -format '%wx%h' "$work/title.png"), not 224x224"
[[ "$(pixels "$work/title.png")" == "$(pixels "$work/ref/title.png")" ]] ||
  fail "title screen: the window differs from the runner's picture ($work/title.png)"
echo "ok: title screen pixel-identical to the runner's"

# F12: the screen as a PNG in the user's Pictures\Hopscape.
press F12
shot=""
for _ in $(seq 50); do
  shot=$(find -L "$WINEPREFIX/drive_c/users" -path '*/Pictures/Hopscape/*.png' 2>/dev/null | head -n1)
  [[ -n "$shot" ]] && break
  sleep 0.1
done
[[ -n "$shot" ]] || fail "F12 saved no picture in the user's Pictures\\Hopscape"
[[ "$(pixels "$shot")" == "$(pixels "$work/ref/title.png")" ]] ||
  fail "F12's picture is not the title screen ($shot)"
echo "ok: F12 saves the screen in Pictures\\Hopscape"

press space
sleep 0.5
import -window "$wid" "png:$work/round.png" || fail "cannot take a screenshot"
[[ "$(pixels "$work/round.png")" != "$(pixels "$work/title.png")" ]] ||
  fail "the jump key started no round"
# The bottom rows show the level around the player's start, which holds
# still for the first moments of a round.
[[ "$(pixels "$work/round.png" 224x64+0+160)" == "$(pixels "$work/ref/round.png" 224x64+0+160)" ]] ||
  fail "round: the window does not show the runner's round ($work/round.png)"
echo "ok: a round starts on a key press"

# The first window's caption, polled until it reads $1 (up to $2 seconds).
caption_becomes() {
  local now=""
  for _ in $(seq $(($2 * 10))); do
    now=$(xdotool getwindowname "$wid" 2>/dev/null) || true
    [[ "$now" == "$1" ]] && return 0
    sleep 0.1
  done
  fail "the caption is \"$now\", not \"$1\", after $2 s"
}
# A second copy started with another game (the sample under another title)
# during the round hands it over and ends; the caption says the game waits,
# and it opens when the title menu is shown again.
mkdir -p "$work/other"
cp "$source_dir"/games/sample/* "$work/other/"
sed -i '1s/^"Hopscape Sample"/"Hopscape Waiting"/' "$work/other/sample.agm"
(cd "$work/app" && timeout 60 wine ./hopscape.exe "$(winpath "$work/other/sample.agm" | tr / '\\')") \
  >"$work/second.log" 2>&1 || fail "the second copy failed: $(cat "$work/second.log")"
caption_becomes "This game opens when you are back at the title menu" 10
kill -0 "$app_pid" 2>/dev/null || fail "the first copy ended"
echo "ok: a game handed over during a round waits, and the caption says so"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
press q
sleep 0.3
press space
caption_becomes "Hopscape Waiting" 10
echo "ok: back on the title menu the waiting game opens"
sleep 0.5
exit_desktop
printf '#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,""\r\n' >"$work/expected-config.dat"
cmp -s "$work/app/system/config.dat" "$work/expected-config.dat" ||
  fail "system/config.dat: $(od -c "$work/app/system/config.dat" 2>&1 | head -n3)"
echo "ok: ended through \"Exit\", config.dat written"
# Under wine Direct3D runs on OpenGL at a high cost: SDL's software renderer
# is the program's choice there.
grep -q '^renderer=software' "$work/app.frames" ||
  fail "under wine the program drew with $(sed -n 's/^renderer=//p' "$work/app.frames"), not software"
echo "ok: under wine the program draws with SDL's software renderer"

# Without the portable marker beside it, a writable system folder (as under
# a Program Files an administrator may write to, or wine's) counts for
# nothing: the settings go to %APPDATA%\Hopscape.
make_program_dir "$work/no-marker" win
rm "$work/no-marker/portable.txt"
start_desktop "$work/no-marker" "$(winpath "$sample" | tr / '\\')"
exit_desktop
appdata_config=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/Hopscape/config.dat' | head -n1)
[[ -n "$appdata_config" ]] || fail "no config.dat under %APPDATA%\\Hopscape"
cmp -s "$appdata_config" "$work/expected-config.dat" ||
  fail "%APPDATA%\\Hopscape\\config.dat: $(od -c "$appdata_config" 2>&1 | head -n3)"
[[ ! -e "$work/no-marker/system/config.dat" ]] || fail "config.dat written beside the program"
rm -rf "$(dirname "$appdata_config")"
echo "ok: without the portable marker, config.dat goes to %APPDATA%\\Hopscape"

# No MIDI output (wine has none here) and no Timidity: the round's music is
# silent, the caption says so, and play goes on.
make_program_dir "$work/no-midi" win
start_desktop "$work/no-midi" "$(winpath "$sample" | tr / '\\')" no-timidity
press space
timeout 10 xdotool search --sync --name '^No MIDI output: the music is silent$' >/dev/null ||
  fail "no MIDI notice in the caption after the round started (is there a MIDI output under wine?)"
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the program ended when the round's music started"
press q
sleep 0.3
press space
sleep 0.5
exit_desktop
echo "ok: with no MIDI output the round plays on in silence, and the caption says so"

# ---- The installer ---------------------------------------------------------------------
if [[ -z "$setup" ]]; then
  echo "SKIPPED: the installer (no setup program given)"
else
  wine "$setup" /S >"$work/setup.log" 2>&1 || fail "the installer failed: $(cat "$work/setup.log")"
  wineserver -w
  installed="$WINEPREFIX/drive_c/Program Files/Hopscape"
  for f in hopscape.exe hopscape-sim.exe hopscape-solve.exe uninstall.exe system/select.wav fonts/VL-PGothic-Regular.ttf \
    games/sample/sample.agm; do
    [[ -f "$installed/$f" ]] || fail "the installer did not install $f"
  done
  menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Hopscape/Hopscape.lnk"
  [[ -f "$menu" ]] || fail "no Start-menu entry"
  wine reg query 'HKCR\.agm' >"$work/reg.txt" 2>&1 && grep -q Hopscape.Game "$work/reg.txt" ||
    fail "no .agm file association: $(cat "$work/reg.txt")"
  # What Settings -> Apps shows: publisher, icon, and the installed files'
  # size in KiB (counted file by file, so each may round down).
  uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Hopscape'
  wine reg query "$uninstall_key" >"$work/uninstall-key.txt" 2>&1 ||
    fail "no uninstall entry: $(cat "$work/uninstall-key.txt")"
  grep -q 'Publisher *REG_SZ *The Hopscape developers' "$work/uninstall-key.txt" ||
    fail "no publisher in the uninstall entry: $(cat "$work/uninstall-key.txt")"
  grep -qi 'DisplayIcon *REG_SZ *C:\\Program Files\\Hopscape\\hopscape.exe,0' "$work/uninstall-key.txt" ||
    fail "no icon in the uninstall entry: $(cat "$work/uninstall-key.txt")"
  estimated=$(sed -n 's/.*EstimatedSize *REG_DWORD *0x\([0-9a-fA-F]*\).*/\1/p' "$work/uninstall-key.txt")
  [[ -n "$estimated" ]] || fail "no size in the uninstall entry: $(cat "$work/uninstall-key.txt")"
  bytes=$(find "$installed" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  files=$(find "$installed" -type f | wc -l)
  kib=$((bytes / 1024))
  ((16#$estimated <= kib + 1 && 16#$estimated + files >= kib)) ||
    fail "the uninstall entry gives $((16#$estimated)) KiB; the installed files are $kib KiB"
  if [[ -n "$icon" ]]; then
    # Each picture of the icon file sits whole in the program's resources.
    for exe in "$setup" "$installed/uninstall.exe"; do
      python3 - "$icon" "$exe" <<'PY' || fail "$(basename "$exe") does not show the program's icon"
import struct, sys
ico, exe = (open(f, "rb").read() for f in sys.argv[1:3])
count = struct.unpack_from("<H", ico, 4)[0]
for i in range(count):
    size, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
    if ico[offset:offset + size] not in exe:
        sys.exit(1)
PY
    done
  fi
  echo "ok: installed silently; Settings -> Apps shows the publisher, size ($((16#$estimated)) KiB) and icon"

  start_desktop "$installed" "C:\\Program Files\\Hopscape\\games\\sample\\sample.agm"
  import -window "$wid" "png:$work/installed-title.png" || fail "cannot take a screenshot"
  [[ "$(pixels "$work/installed-title.png")" == "$(pixels "$work/ref/title.png")" ]] ||
    fail "the installed program's title screen differs ($work/installed-title.png)"

  # The uninstaller while the program runs: it says so and, told to give up
  # (Cancel; silently: at once), ends with status 2 and removes nothing.
  # Run in place (_?=) from a batch file, which waits for it and gives its
  # status back.
  uninstall_running() {  # extra options
    printf '@"C:\\Program Files\\Hopscape\\uninstall.exe" %s _?=C:\\Program Files\\Hopscape\r\n' "$1" \
      >"$work/uninstall-running.bat"
    printf '@exit /b %%errorlevel%%\r\n' >>"$work/uninstall-running.bat"
    wine cmd /c "$(winpath "$work/uninstall-running.bat" | tr / '\\')" >"$work/uninstall-running.log" 2>&1
  }
  status=0
  uninstall_running /S || status=$?
  ((status == 2)) || fail "while Hopscape runs the silent uninstaller ended with status $status, not 2"
  uninstall_running "" &
  uninstaller_pid=$!
  box=$(timeout 30 xdotool search --sync --onlyvisible --name 'Uninstall' | head -n1) ||
    fail "while Hopscape runs the uninstaller showed no message"
  import -window "$box" "png:$work/uninstall-running.png" 2>/dev/null || true
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key --window "$box" Escape
  status=0
  wait "$uninstaller_pid" || status=$?
  ((status == 2)) || fail "the uninstaller, told to give up, ended with status $status, not 2"
  for f in hopscape.exe uninstall.exe fonts/VL-PGothic-Regular.ttf system/select.wav; do
    [[ -f "$installed/$f" ]] || fail "the uninstaller removed $f while Hopscape ran"
  done
  wine reg query "$uninstall_key" >/dev/null 2>&1 ||
    fail "the uninstaller removed its entry while Hopscape ran"
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended during the uninstaller's refusal"
  echo "ok: while Hopscape runs the uninstaller says so and removes nothing"

  # The installer over the running program: the same refusal (Windows would
  # otherwise stop half-way, unable to write hopscape.exe), before it writes
  # anything, its files and their change times as they were.
  installed_state() { (cd "$installed" && find . -printf '%p %s %C@\n' | sort); }
  installed_state >"$work/installed-before.txt"
  status=0
  wine "$setup" /S >/dev/null 2>"$work/setup-running.log" || status=$?
  ((status == 2)) || fail "while Hopscape runs the silent installer ended with status $status, not 2"
  grep -q 'Hopscape' "$work/setup-running.log" ||
    fail "the silent installer gave no reason on standard error: $(cat "$work/setup-running.log")"
  wine "$setup" >"$work/setup-running.log" 2>&1 &
  setup_pid=$!
  box=$(timeout 30 xdotool search --sync --onlyvisible --name 'Setup' | head -n1) ||
    fail "while Hopscape runs the installer showed no message"
  import -window "$box" "png:$work/setup-running.png" 2>/dev/null || true
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key --window "$box" Escape
  status=0
  wait "$setup_pid" || status=$?
  ((status == 2)) || fail "the installer, told to give up, ended with status $status, not 2"
  installed_state | diff "$work/installed-before.txt" - >"$work/installed-diff.txt" ||
    fail "the installer changed installed files while Hopscape ran: $(cat "$work/installed-diff.txt")"
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended during the installer's refusal"
  echo "ok: while Hopscape runs the installer says so and writes nothing"

  exit_desktop
  # Installed, it is not portable, even where it may write beside itself.
  [[ ! -e "$installed/system/config.dat" ]] || fail "the installed program wrote config.dat beside itself"
  find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/Hopscape/config.dat' | grep -q . ||
    fail "the installed program wrote no config.dat under %APPDATA%\\Hopscape"
  echo "ok: the installed program starts and ends, its settings in %APPDATA%\\Hopscape"

  wine "$installed/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller failed"
  wineserver -w
  left=$(cd "$installed" 2>/dev/null && find . -type f || true)
  [[ -z "$left" ]] || fail "the uninstaller left: $left"
  [[ ! -e "$menu" ]] || fail "the uninstaller left the Start-menu entry"
  if wine reg query 'HKCR\Hopscape.Game' >/dev/null 2>&1; then fail "the file association is left"; fi
  echo "ok: uninstalled (the player's settings stay in %APPDATA%\\Hopscape)"
fi

passed=1
echo "PASS"
