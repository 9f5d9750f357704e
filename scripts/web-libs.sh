#!/usr/bin/env bash
# Builds SDL2, FreeType, HarfBuzz, SDL2_ttf, SDL2_image and SDL2_mixer for WebAssembly
# from Debian's own source packages, into a cache folder keyed by their
# versions, and prints that folder (the install prefix) on its last line.
# A second run with the same versions reuses the cache at once.
# Cache root: $HOPSCAPE_WEB_CACHE, else /var/cache/hopscape-web as root,
# else ${XDG_CACHE_HOME:-~/.cache}/hopscape-web.
set -euo pipefail
# shellcheck source=scripts/lib/packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/packages.sh"
install_packages web-libs
# The source packages come from the archive the machine already uses.
ensure_deb_src

sources=(libsdl2 freetype harfbuzz libsdl2-ttf libsdl2-image libsdl2-mixer)
version_of() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -1; }
key="emscripten-$(dpkg-query -W -f='${Version}' emscripten)"
for s in "${sources[@]}"; do key="$key $s-$(version_of "$s")"; done
# Changing how the libraries are built starts a new cache folder too.
key="$key $(sed -n '/^common=/,/^cd "\$root"/p' "${BASH_SOURCE[0]}" | sha256sum | cut -c1-12)"
hash="$(echo "$key" | sha256sum | cut -c1-16)"

if [ -n "${HOPSCAPE_WEB_CACHE:-}" ]; then root="$HOPSCAPE_WEB_CACHE"
elif [ "$(id -u)" -eq 0 ]; then root=/var/cache/hopscape-web
else root="${XDG_CACHE_HOME:-$HOME/.cache}/hopscape-web"; fi
prefix="$root/$hash"
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

echo "Building the web libraries into $prefix ($key)" >&2
# An interrupted run leaves its sources in the work folder for the next.
work="$root/$hash.work"
rm -rf "$prefix"
mkdir -p "$work" "$prefix"
echo "$key" > "$prefix/versions.txt"
cd "$work"
[ -f sources.done ] || { apt-get source -qq "${sources[@]}" >&2 && touch sources.done; }

export NODE_PATH=/usr/share/nodejs
# The configure checks compile without linking: an emscripten link runs the
# whole JavaScript back end, which made SDL's hundreds of checks take most of
# an hour on a busy machine. Emscripten's C headers declare only what its
# libc has, and a wrong guess would fail the program's link, not go unseen.
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch")
build() {
  local dir="$1"; shift
  dir="$(find . -maxdepth 1 -type d -name "$dir-[0-9]*" | head -1)"
  echo "  $dir" >&2
  rm -rf "$dir/build-web"
  emcmake cmake -S "$dir" -B "$dir/build-web" "${common[@]}" "$@" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log" >&2; exit 1; }
  cmake --build "$dir/build-web" -j "$(nproc)" > "$dir.build.log" 2>&1 \
    || { tail -50 "$dir.build.log" >&2; exit 1; }
  cmake --install "$dir/build-web" > /dev/null
}
build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
build freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# Text is placed by HarfBuzz, as Debian's own SDL2_ttf does: without it the
# glyphs' advances are rounded differently and lines of text come out a
# pixel or two apart from the desktop's. No threads: the page has none.
build harfbuzz -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON
build libsdl2-ttf -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON
build libsdl2-image -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON
build libsdl2-mixer -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC_LIBFLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3_MPG123=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MIDI_FLUIDSYNTH=OFF \
  -DSDL2MIXER_MIDI_TIMIDITY=ON

cd "$root"
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
