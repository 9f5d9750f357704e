#!/usr/bin/env bash
# Builds an optimised tree and runs every benchmark. Extra arguments go to
# Google Benchmark (e.g. --benchmark_filter=Play).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh build
bash scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DHOPSCAPE_TESTS=OFF -DHOPSCAPE_DESKTOP=OFF
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$here/build-release/hopscape_bench" "$@"
