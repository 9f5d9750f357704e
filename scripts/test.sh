#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# then the whole suite again under AddressSanitizer and UBSan.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh build

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
bash scripts/build.sh build-asan -DHOPSCAPE_SANITIZE=ON -DHOPSCAPE_BENCH=OFF -DHOPSCAPE_DESKTOP=OFF
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
