#!/usr/bin/env bash
# Installs what is missing, builds, and starts the bundled sample game.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh run
bash scripts/build.sh build -DHOPSCAPE_DESKTOP=ON -DHOPSCAPE_TESTS=OFF -DHOPSCAPE_BENCH=OFF
exec "$here/build/hopscape" "$here/games/sample/sample.agm"
