#!/usr/bin/env bash
# Builds Hopscape for 64-bit Windows on Debian 12, installing what it needs:
# the cross-built SDL libraries (cached, see windows-libs.sh), then
#   dist/hopscape-<version>-win64.zip         the portable program
#   dist/hopscape-<version>-win64-setup.exe   the installer
# Usage: windows.sh [BUILD_DIR]   (default build-win64)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
build="${1:-build-win64}"

# shellcheck source=scripts/lib/packages.sh
source "$here/scripts/lib/packages.sh"
install_packages windows

prefix="$(bash scripts/windows-libs.sh | tail -n1)"
mkdir -p "$build"
# CMake remembers where it found each library: a new library set (another
# cache key) needs a fresh configuration.
if [ -f "$build/CMakeCache.txt" ] &&
  [ "$(sed -n 's/^HOPSCAPE_WIN64_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")" != "$prefix" ]; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
launcher=()
command -v ccache >/dev/null &&
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DHOPSCAPE_WIN64_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DHOPSCAPE_TESTS=OFF -DHOPSCAPE_BENCH=OFF -DHOPSCAPE_DESKTOP=ON > "$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target hopscape hopscape-sim hopscape-solve hopscape_catalogues -j "$(nproc)"

version="$(sed -n 's/^project(Hopscape VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
name="hopscape-$version-win64"
stage="$here/dist/$name"
rm -rf "$stage" "dist/$name.zip" "dist/$name-setup.exe"
mkdir -p "$stage/system" "$stage/fonts" "$stage/games"
cp "$build/hopscape.exe" "$build/hopscape-sim.exe" "$build/hopscape-solve.exe" "$stage/"
cp -R "$build/locale" "$stage/locale"
cp assets/system/select.wav assets/system/ok.wav "$stage/system/"
# The face the Linux build finds through fontconfig, so that both draw the
# same pixels; its licence goes with it.
cp /usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf "$stage/fonts/"
cp /usr/share/doc/fonts-vlgothic/copyright "$stage/fonts/VL-Gothic-LICENSE.txt"
cp -R games/sample "$stage/games/sample"
sed 's/$/\r/' packaging/windows/README.txt > "$stage/README.txt"
# The zip's copy is portable because of this file (the installer leaves it out).
sed 's/$/\r/' packaging/windows/portable.txt > "$stage/portable.txt"

(cd dist && rm -f "$name.zip" && zip -qr -X "$name.zip" "$name")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$here/dist/$name-setup.exe" \
  -DICON="$(realpath "$build/hopscape.ico")" packaging/windows/hopscape.nsi
echo "dist/$name.zip"
echo "dist/$name-setup.exe"
