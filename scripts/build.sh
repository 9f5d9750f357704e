#!/usr/bin/env bash
# Configures and builds one build folder. Usage: build.sh DIR [cmake options...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"; shift
mkdir -p "$here/$dir"
cmake -S "$here" -B "$here/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$here/$dir/configure.log" 2>&1 \
  || { cat "$here/$dir/configure.log"; exit 1; }
cmake --build "$here/$dir" -j "$(nproc)"
