#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) and runs each
# for SECONDS (default 60) from its seed corpus in fuzz/corpus/<target>/.
# Usage: fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
seconds="${1:-60}"; shift || true
bash scripts/setup.sh build
bash scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DHOPSCAPE_FUZZ=ON \
  -DHOPSCAPE_TESTS=OFF -DHOPSCAPE_BENCH=OFF -DHOPSCAPE_DESKTOP=OFF
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do [ -e "$f" ] && targets+=("$(basename "$f" .cpp)"); done
fi
for t in "${targets[@]}"; do
  work="$here/build-fuzz/corpus-$t"
  mkdir -p "$work"
  seeds="$here/fuzz/corpus/$t"
  echo "== $t: ${seconds}s"
  # The readers of games and replays must stay small whatever they are given:
  # their limit is low enough that a level of empty lines or a replay naming
  # /dev/zero (seeds oom_* in their corpora) fails at once if a bound is lost.
  case "$t" in
    game_file_fuzz|replay_fuzz) rss=512 ;;
    *) rss=2048 ;;
  esac
  "$here/build-fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss" \
    -artifact_prefix="$here/build-fuzz/$t-" \
    -print_final_stats=1 "$work" $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 | tail -n 12
done
echo "fuzzing finished without a finding"
