#!/usr/bin/env bash
# The installed tree: `cmake --install` into a temporary folder must give
# exactly the expected files; the desktop entry, MIME type and metainfo must
# validate; the man pages must render without warnings; and the programs,
# run from that tree as from an unpacked package, must play the sample game
# with the settings and the save landing in the user's XDG folders and
# nothing written inside the tree.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build="$1"; source="$2"; version="$3"
id=io.github.hopscape.Hopscape
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" || {
  cat "$work/install.log"; fail "cmake --install failed"; }

# ---- Contents -------------------------------------------------------------------
expected="$work/expected.txt"
{
  echo usr/bin/hopscape
  echo usr/bin/hopscape-sim
  echo usr/bin/hopscape-solve
  echo usr/share/hopscape/system/select.wav
  echo usr/share/hopscape/system/ok.wav
  (cd "$source" && find games/sample -type f) | sed 's|^games/|usr/share/hopscape/games/|'
  echo "usr/share/applications/$id.desktop"
  echo "usr/share/mime/packages/$id.xml"
  echo "usr/share/metainfo/$id.metainfo.xml"
  for n in 16 32 48 64 128 256; do echo "usr/share/icons/hicolor/${n}x${n}/apps/$id.png"; done
  echo usr/share/man/man6/hopscape.6
  echo usr/share/man/man6/hopscape-sim.6
  echo usr/share/man/man6/hopscape-solve.6
  echo usr/share/doc/hopscape/README.md
  echo usr/share/doc/hopscape/LICENSE
  while read -r lang; do
    [ -n "$lang" ] && echo "usr/share/locale/$lang/LC_MESSAGES/hopscape.mo"
  done <"$source/po/LINGUAS"
} | sort >"$expected"
(cd "$root" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$work/actual.txt"
diff -u "$expected" "$work/actual.txt" || fail "the installed files differ from the list above"

# Icons: square PNGs of their folder's size.
for n in 16 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${n}x${n}/apps/$id.png"
  size="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
  [ "$size" = "${n}x${n}" ] || fail "$png is $size"
done

# ---- Desktop integration files and man pages ------------------------------------
out="$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1)" || true
[ -z "$out" ] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
if grep -E '^[EW]:' "$work/appstream.log"; then fail "appstreamcli reports errors or warnings"; fi
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" \
  || fail "the metainfo does not carry version $version"
grep -q 'glob pattern="\*.agm" case-sensitive="false"' "$root/usr/share/mime/packages/$id.xml" \
  || fail "the MIME type does not claim *.agm in any case"
for ending in replay hopscape-replay; do
  grep -q "glob pattern=\"\*.$ending\" case-sensitive=\"false\"" "$root/usr/share/mime/packages/$id.xml" \
    || fail "the run's MIME type does not claim *.$ending in any case"
done
grep -qx 'MimeType=application/x-hopscape-game;application/x-hopscape-replay;' \
  "$root/usr/share/applications/$id.desktop" || fail "the desktop entry does not open the MIME types"
for page in hopscape hopscape-sim hopscape-solve; do
  file="$root/usr/share/man/man6/$page.6"
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man -l $page.6: $warnings"
  # What lintian reads for the page's whatis entry.
  lexgrog "$file" >/dev/null || fail "lexgrog finds no whatis entry in $page.6"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "$version" || fail "$page.6 has no version"
done

# ---- The programs from the tree --------------------------------------------------
for prog in hopscape hopscape-sim hopscape-solve; do
  [ "$("$root/usr/bin/$prog" --version)" = "$prog $version" ] || fail "$prog --version"
  "$root/usr/bin/$prog" --help | grep -q "^Usage: $prog" || fail "$prog --help"
done

# The tree is read-only to the program: everything it writes must go to the
# XDG folders of a temporary home.
(cd "$root" && find . -printf '%p %s %T@\n' | sort) >"$work/tree-before.txt"
home="$work/home"
mkdir -p "$home"
cat >"$work/keys.txt" <<'KEYS'
20 down SPACE
22 up SPACE
40 tap R
60 close
KEYS
env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_RUNTIME_DIR="$work/run" LANGUAGE=en \
  "$root/usr/bin/hopscape-sim" --command-line "$root/usr/share/hopscape/games/sample/sample.agm" \
  --input "$work/keys.txt" --frames 100 --media-log "$work/media.txt" --trace "$work/trace.jsonl" \
  || fail "the runner failed from the tree"
[ -f "$home/config/hopscape/config.dat" ] || fail "no settings file in XDG_CONFIG_HOME"
[ ! -e "$work/run/hopscape.lock" ] || fail "the lock file stayed behind in XDG_RUNTIME_DIR"
[ -d "$work/run" ] || fail "no XDG_RUNTIME_DIR made for the lock"
ls "$home/data/hopscape/"*.sav >/dev/null 2>&1 || fail "no save file in XDG_DATA_HOME"
[ "$(stat -c %a "$home/config/hopscape")" = 700 ] || fail "the config folder is not private"
[ "$(stat -c %a "$home/data/hopscape")" = 700 ] || fail "the data folder is not private"
grep -q "GameMode\":3" "$work/trace.jsonl" || fail "the round never started"
grep -q "$root/usr/share/hopscape/system/select.wav" "$work/media.txt" \
  || fail "the built-in sounds were not taken from share/hopscape"
# The playtester from the tree clears the sample game; the tree's runner
# plays its replay in sync.
env -i PATH="$PATH" HOME="$home" "$root/usr/bin/hopscape-solve" --out "$work/clear.hopscape-replay" \
  "$root/usr/share/hopscape/games/sample/sample.agm" >"$work/solve.log" 2>&1 \
  || fail "the playtester found no clear from the tree: $(cat "$work/solve.log")"
env -i PATH="$PATH" HOME="$home" "$root/usr/bin/hopscape-sim" --replay "$work/clear.hopscape-replay" \
  | grep -q '^replay in sync' || fail "the playtester's replay is not in sync from the tree"
(cd "$root" && find . -printf '%p %s %T@\n' | sort) >"$work/tree-after.txt"
diff -u "$work/tree-before.txt" "$work/tree-after.txt" || fail "the program wrote inside the tree"

# Messages in both languages from the tree's catalogues.
for pair in "ja:開発者向けモードで起動しています。" "en:Started in developer mode."; do
  lang="${pair%%:*}"; text="${pair#*:}"
  env -i PATH="$PATH" HOME="$home" LANG="$lang" LC_ALL= \
    "$root/usr/bin/hopscape-sim" --command-line /develop --frames 2 --messages "$work/m.txt" \
    || fail "runner with LANG=$lang"
  grep -qF "$text" "$work/m.txt" || fail "LANG=$lang: $(cat "$work/m.txt")"
done
echo "install tree: ok"
