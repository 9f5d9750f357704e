#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) and runs each
# for SECONDS (default 60) from its seed corpus in fuzz/corpus/<target>/.
# Usage: fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
seconds="${1:-60}"; shift || true
# shellcheck source=scripts/lib/stages.sh
source "$here/scripts/lib/stages.sh"
bash scripts/setup.sh build
stage "  fuzzing: build" bash scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DHOPSCAPE_FUZZ=ON \
  -DHOPSCAPE_TESTS=OFF -DHOPSCAPE_BENCH=OFF -DHOPSCAPE_DESKTOP=OFF
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do [ -e "$f" ] && targets+=("$(basename "$f" .cpp)"); done
fi
# One fuzzer a core: each runs its full time, and the stage takes a share.
run_one() {
  local t="$1" work="$here/build-fuzz/corpus-$1" seeds="$here/fuzz/corpus/$1" rss status=0
  mkdir -p "$work"
  # The readers of games and replays must stay small whatever they are given:
  # their limit is low enough that a level of empty lines or a replay naming
  # /dev/zero (seeds oom_* in their corpora) fails at once if a bound is lost.
  case "$t" in
    game_file_fuzz|replay_fuzz) rss=512 ;;
    *) rss=2048 ;;
  esac
  # SDL's converter asks calloc for sizes that overflow on absurd sample
  # rates; it is told no, and says the sound cannot be read. SDL's WAVE
  # reader reserves what a data chunk claims (up to 4 GiB) and uses what the
  # file holds: the reservation is never touched.
  local asan="$ASAN_OPTIONS" malloc_limit=0
  if [ "$t" = sound_decode_fuzz ]; then
    asan="$asan:allocator_may_return_null=1"
    malloc_limit=8192
  fi
  ASAN_OPTIONS="$asan" "$here/build-fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss" \
    -malloc_limit_mb="$malloc_limit" \
    -artifact_prefix="$here/build-fuzz/$t-" \
    -print_final_stats=1 "$work" $( [ -d "$seeds" ] && echo "$seeds" ) \
    > "$here/build-fuzz/$t.log" 2>&1 || status=$?
  echo "$status" > "$here/build-fuzz/$t.status"
}
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $(nproc) at a time"
start=$(date +%s)
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do sleep 1; done
  rm -f "$here/build-fuzz/$t.status"
  run_one "$t" &
done
wait
printf '%6d  %s\n' "$(($(date +%s) - start))" "  fuzzing: run" >> "$HOPSCAPE_STAGE_LOG"
failed=0
for t in "${targets[@]}"; do
  echo "== $t: ${seconds}s"
  tail -n 12 "$here/build-fuzz/$t.log"
  [ "$(cat "$here/build-fuzz/$t.status" 2>/dev/null)" = 0 ] || { echo "== $t FAILED"; failed=1; }
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzzing finished without a finding"
