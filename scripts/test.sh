#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# the Windows build under wine, each fuzz target for a bounded time
# (HOPSCAPE_FUZZ_SECONDS, default 60), then the whole suite again under
# AddressSanitizer and UBSan.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
# shellcheck source=scripts/lib/stages.sh
source "$here/scripts/lib/stages.sh"
stage "set-up" bash scripts/setup.sh build

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
stage "build" bash scripts/build.sh build -DHOPSCAPE_TESTS=ON -DHOPSCAPE_BENCH=ON -DHOPSCAPE_DESKTOP=ON
stage "tests" ctest --test-dir build --no-tests=error --output-on-failure -j "$(nproc)"

# The browser version in headless Chromium against this build's runner.
stage "browser: build and tests" bash scripts/web-test.sh build

# Windows: the cross-built programs under wine against the runner of build/
# (skipped, and said so, where wine cannot be installed).
stage "windows: build and tests under wine" bash scripts/windows-test.sh build

stage "fuzzing: build and run" bash scripts/fuzz.sh "${HOPSCAPE_FUZZ_SECONDS:-60}"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
stage "sanitizers: build" bash scripts/build.sh build-asan -DHOPSCAPE_SANITIZE=ON -DHOPSCAPE_BENCH=OFF -DHOPSCAPE_DESKTOP=OFF
stage "sanitizers: tests" ctest --test-dir build-asan --no-tests=error --output-on-failure -j "$(nproc)"
