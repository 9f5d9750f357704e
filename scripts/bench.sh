#!/usr/bin/env bash
# Builds an optimised tree and runs every benchmark. Extra arguments go to
# Google Benchmark (e.g. --benchmark_filter=Play).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh build
bash scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DHOPSCAPE_TESTS=OFF -DHOPSCAPE_DESKTOP=OFF
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$here/build-release/hopscape_bench" "$@"
# The studio's edits on the largest map, in headless Chromium: the site
# scripts/web.sh builds.
if [ -d build-web/site ]; then
  /usr/bin/python3 bench/studio_undo_bench.py build-web/site "$here"
else
  echo "bench/studio_undo_bench.py skipped: no build-web/site (scripts/web.sh builds it)"
fi
