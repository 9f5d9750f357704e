#!/usr/bin/env bash
# Kills a child process that saves in a loop, at random moments, N times
# (default 1000), and loads the save file after each kill: a save cut short
# at any moment must leave a file that loads. Not part of CI (it takes a few
# minutes). Prints "kills=N unloadable=0 ..." when every file loaded.
# Usage: scripts/kill-test.sh [N]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
n="${1:-1000}"
bash scripts/setup.sh build
bash scripts/build.sh build -DHOPSCAPE_TESTS=ON -DHOPSCAPE_BENCH=ON -DHOPSCAPE_DESKTOP=ON
HOPSCAPE_KILL_ROUNDS="$n" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  build/hopscape_tests --gtest_filter='SaveCrashTest.AtScaleKillsAtRandomMoments'
