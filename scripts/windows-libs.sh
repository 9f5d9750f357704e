#!/usr/bin/env bash
# Cross-builds SDL2, FreeType, HarfBuzz, SDL2_ttf, SDL2_image and SDL2_mixer
# for 64-bit Windows from Debian's source packages, as static libraries, into
# a cache folder keyed by their versions; a finished cache is reused as it is.
# Prints the install prefix on its last line.
# Usage: windows-libs.sh [CACHE_ROOT]   (default /var/cache/hopscape-win64)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
root="${1:-${HOPSCAPE_WIN64_CACHE:-/var/cache/hopscape-win64}}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# shellcheck source=scripts/lib/packages.sh
source "$here/scripts/lib/packages.sh"
install_packages windows-libs
# Source packages need a deb-src entry for the archive the machine already uses.
ensure_deb_src

packages=(libsdl2 freetype harfbuzz libsdl2-ttf libsdl2-image libsdl2-mixer)
key=""
for p in "${packages[@]}"; do
  v="$(apt-cache showsrc "$p" | sed -n 's/^Version: //p' | sort -V | tail -1)"
  [ -n "$v" ] || { echo "no source package $p" >&2; exit 1; }
  key+="${key:+_}$p-$v"
done
key="$(echo -n "$key" | tr -c 'A-Za-z0-9.+_-' '_')"
compiler="$(x86_64-w64-mingw32-g++-posix -dumpfullversion)"
prefix="$root/$key-gcc$compiler"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

$sudo mkdir -p "$root"
[ -n "$sudo" ] && $sudo chown "$(id -u):$(id -g)" "$root"
work="$(mktemp -d "$root/work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
for p in "${packages[@]}"; do
  apt-get source -qq "$p" > /dev/null 2>&1 || apt-get source "$p"
done
rm -rf "$prefix"
mkdir -p "$prefix"

jobs="${HOPSCAPE_WIN64_JOBS:-$(nproc)}"
build() {
  local src="$1"; shift
  cmake -S "$src" -B "$src/_win64" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DHOPSCAPE_WIN64_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" > "$src/_win64.log" 2>&1 || { tail -50 "$src/_win64.log"; exit 1; }
  cmake --build "$src/_win64" -j "$jobs" >> "$src/_win64.log" 2>&1 || { tail -50 "$src/_win64.log"; exit 1; }
  cmake --install "$src/_win64" >> "$src/_win64.log" 2>&1 || { tail -50 "$src/_win64.log"; exit 1; }
}
dir() { find . -maxdepth 1 -type d -name "$1" | head -1; }

build "$(dir 'libsdl2-2*')" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
build "$(dir 'freetype-2*')" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# Debian's SDL2_ttf lays text out with HarfBuzz (kerning from the font's GPOS
# table); without it the menu texts stand a pixel or two apart. Only the
# FreeType glue: no GLib, ICU, Cairo or Graphite.
build "$(dir 'harfbuzz-6*')" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
  -DHB_HAVE_GRAPHITE2=OFF -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_INTROSPECTION=OFF -DHB_BUILD_UTILS=OFF \
  -DHB_BUILD_SUBSET=OFF -DHB_HAVE_UNISCRIBE=OFF -DHB_HAVE_GDI=OFF -DHB_HAVE_DIRECTWRITE=OFF
build "$(dir 'libsdl2-ttf-2*')" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON
build "$(dir 'libsdl2-image-2*')" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_BACKEND_WIC=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
build "$(dir 'libsdl2-mixer-2*')" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MIDI_FLUIDSYNTH=OFF \
  -DSDL2MIXER_MIDI_NATIVE=ON -DSDL2MIXER_MIDI_TIMIDITY=ON
touch "$prefix/.complete"
echo "$prefix"
