#!/usr/bin/env bash
# Installs the built package with apt on this machine, checks that its
# programs run from /usr with the user's files in a temporary home, then
# removes it and checks that every file it installed is gone. Needs root.
# Usage: deb_check.sh dist/hopscape_<version>_<arch>.deb
set -euo pipefail
deb="$(realpath "$1")"
fail() { echo "FAIL: $*" >&2; exit 1; }
dpkg-query -W hopscape >/dev/null 2>&1 && fail "hopscape is installed already"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
  --no-install-recommends "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt install"; }
dpkg-query -L hopscape | while read -r f; do [ -d "$f" ] || echo "$f"; done >"$work/files.txt"
version="$(dpkg-query -W -f='${Version}' hopscape)"
for prog in hopscape hopscape-sim hopscape-solve; do
  grep -qx "/usr/games/$prog" "$work/files.txt" || fail "no /usr/games/$prog"
  grep -qx "/usr/share/man/man6/$prog.6.gz" "$work/files.txt" || fail "no man page $prog.6"
  [ "$("/usr/games/$prog" --version)" = "$prog $version" ] || fail "$prog --version"
done
printf '20 down SPACE\n22 up SPACE\n40 tap R\n60 close\n' >"$work/keys.txt"
env -i PATH=/usr/games:/usr/bin:/bin HOME="$work/home" SDL_AUDIODRIVER=dummy \
  hopscape-sim --command-line /usr/share/hopscape/games/sample/sample.agm \
  --input "$work/keys.txt" --frames 100 || fail "hopscape-sim from /usr"
[ -f "$work/home/.config/hopscape/config.dat" ] || fail "no settings in ~/.config/hopscape"
ls "$work/home/.local/share/hopscape/"*.sav >/dev/null || fail "no save in ~/.local/share/hopscape"

DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 remove -y -qq hopscape \
  >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt remove"; }
left="$(while read -r f; do [ -e "$f" ] && echo "$f"; done <"$work/files.txt" || true)"
[ -z "$left" ] || fail "left after apt remove: $left"
echo "package installs, runs and removes cleanly: $(basename "$deb")"
