#!/usr/bin/env bash
# Builds the browser version into build-web/site/ (installing emscripten and
# building the SDL libraries for the web once, see web-libs.sh).
# Usage: web.sh            build
#        web.sh --serve [PORT]   build, then serve the site on 127.0.0.1
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh web
prefix="$(bash scripts/web-libs.sh | tail -n1)"

# The page's MIDI synthesizer, as package-lock.json pins it. The package asks
# for newer Node and npm than Debian's but runs with them (engine checks stay
# warnings).
if ! command -v npm > /dev/null; then
  # shellcheck source=lib/packages.sh
  . scripts/lib/packages.sh
  install_packages npm
fi
npm ci --no-audit --no-fund --loglevel=error

export NODE_PATH=/usr/share/nodejs
mkdir -p build-web
# A new library set (another cache folder) needs a fresh configure: the
# cache holds each package's folder.
if ! grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$prefix" build-web/CMakeCache.txt 2>/dev/null; then
  rm -rf build-web/CMakeCache.txt build-web/CMakeFiles
fi
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" \
  > build-web/configure.log 2>&1 || { cat build-web/configure.log; exit 1; }
cmake --build build-web -j "$(nproc)"

if [ "${1:-}" = --serve ]; then
  exec /usr/bin/python3 scripts/web-serve.py build-web/site "${2:-8224}"
fi
