#!/usr/bin/env bash
# Tests scripts/lib/packages.sh with stand-ins for dpkg-query, apt-get, sudo
# and id on PATH (nothing is installed): how sections of a package list are
# read, which packages reach apt-get and how, the deb-src entry it adds, and
# that every section the scripts name is in deps/debian-packages.txt.
# Usage: packages_test.sh [SOURCE_DIR]
set -uo pipefail
source_dir="$(realpath "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}")"
lib="$source_dir/scripts/lib/packages.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/packages_test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# check NAME EXPECTED ACTUAL
check() {
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n  expected: %s\n  actual:   %s\n' "$1" "${2//$'\n'/ | }" "${3//$'\n'/ | }"
  fi
}

# ---- Stand-ins ------------------------------------------------------------------
# $STATE/installed holds "package [status]" lines (status "install ok installed"
# when left out); $STATE/uid is what `id -u` says; $STATE/fail-update and
# $STATE/fail-install make those apt-get commands fail. apt-get logs each call
# as "[sudo ]DEBIAN_FRONTEND=<value> <arguments>" and prints on stdout, as the
# real one does. sudo clears the environment as the real one does by default.
mkdir -p "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/bash
pkg="${!#}"
line="$(grep -m1 "^$pkg\( \|$\)" "$STATE/installed")" ||
  { echo "dpkg-query: no packages found matching $pkg" >&2; exit 1; }
status="${line#"$pkg"}"; status="${status# }"
printf '%s' "${status:-install ok installed}"
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/bin/bash
echo "${SUDO_STUB:+sudo }DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >> "$STATE/apt.log"
echo "Reading package lists..."
for a in "$@"; do
  case "$a" in update | install) [ -f "$STATE/fail-$a" ] && exit 100 ;; esac
done
exit 0
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/bin/bash
exec env -i PATH="$PATH" STATE="$STATE" SUDO_STUB=1 "$@"
STUB
cat > "$work/bin/id" <<'STUB'
#!/bin/bash
if [ "$1" = -u ]; then cat "$STATE/uid"; else exec /usr/bin/id "$@"; fi
STUB
chmod +x "$work/bin"/*
export STATE="$work/state"
unset DEBIAN_FRONTEND SUDO_STUB

# fresh_state UID INSTALLED (";"-separated "package [status]")
fresh_state() {
  rm -rf "$STATE"
  mkdir -p "$STATE"
  echo "$1" > "$STATE/uid"
  printf '%s' "$2" | tr ';' '\n' > "$STATE/installed"
  : > "$STATE/apt.log"
}

# in_lib COMMAND...: runs a command of the library in a shell of its own with
# the stand-ins first on PATH, under `set -euo pipefail` as the scripts are;
# its stdout and stderr go to $STATE/out and $STATE/err, its status to rc.
in_lib() {
  (
    set -euo pipefail
    PATH="$work/bin:$PATH"
    # shellcheck source=scripts/lib/packages.sh
    source "$lib"
    packages_file="$work/list.txt"
    apt_etc="$work/apt"
    "$@"
  ) > "$STATE/out" 2> "$STATE/err"
  rc=$?
}

# ---- Reading sections -------------------------------------------------------------
list_a=$'# A comment naming [build] and [web]\n\n[build]\nalpha\n  beta   # trailing comment\n\n# comment line\n[web]\nbeta\ngamma delta\n\t[indented]\n  eta\n[extra]\nepsilon\n[build]\nzeta\n[empty]\n'
# name | file | sections | expected packages (space-separated) | expected status
read_cases=(
  "one section, comments and blank lines|A|build|alpha beta zeta|0"
  "a section named twice in the file is joined|A|build|alpha beta zeta|0"
  "several names on a line|A|web|beta gamma delta|0"
  "several sections: file order, each package once|A|web build|alpha beta gamma delta zeta|0"
  "the same section asked twice|A|web web|beta gamma delta|0"
  "an indented header starts a section|A|indented|eta|0"
  "a section with no packages|A|empty||0"
  "no section asked|A|||0"
  "an unknown section is an error|A|build nosuch||1"
  "last line without a newline|B|x|one two|0"
  "a package before any section is an error|C|x||1"
  "a header with more on its line is an error|D|x||1"
)
for c in "${read_cases[@]}"; do
  IFS='|' read -r name fixture sections expected expected_rc <<< "$c"
  case "$fixture" in
    A) printf '%s' "$list_a" ;;
    B) printf '[x]\none\ntwo' ;;
    C) printf 'stray\n[x]\none\n' ;;
    D) printf '[x] one\n' ;;
  esac > "$work/list.txt"
  fresh_state 0 ""
  # shellcheck disable=SC2086
  in_lib packages_in "$work/list.txt" $sections
  check "packages_in: $name (status)" "$expected_rc" "$([ "$rc" -eq 0 ] && echo 0 || echo 1)"
  [ "$expected_rc" -eq 0 ] && check "packages_in: $name" "$expected" "$(tr '\n' ' ' < "$STATE/out" | sed 's/ $//')"
done

# ---- Installing -------------------------------------------------------------------
printf '# list\n[build]\na b\nc\n[web]\nc  # in [build] too\nd\n[wine]\ne\n' > "$work/list.txt"
update="-o DPkg::Lock::Timeout=900 update -qq"
install="-o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends"
# name | uid | installed | sections | fail | expected status | expected apt-get calls (";")
install_cases=(
  "all installed: nothing|0|a;b;c;d|build web||0|"
  "only the missing ones, update first|0|a;c|build||0|DEBIAN_FRONTEND= $update;DEBIAN_FRONTEND=noninteractive $install b"
  "several sections: one update, a shared package once|0|a|build web||0|DEBIAN_FRONTEND= $update;DEBIAN_FRONTEND=noninteractive $install b c d"
  "not root: through sudo, the frontend kept|1000|a;b;c|web||0|sudo DEBIAN_FRONTEND= $update;sudo DEBIAN_FRONTEND=noninteractive $install d"
  "removed with its configuration kept counts as missing|0|a;b;c deinstall ok config-files|build||0|DEBIAN_FRONTEND= $update;DEBIAN_FRONTEND=noninteractive $install c"
  "an unknown section installs nothing|0||build nosuch||1|"
  "update fails: no install, failure returned|0||wine|update|1|DEBIAN_FRONTEND= $update"
  "install fails: failure returned|0||wine|install|1|DEBIAN_FRONTEND= $update;DEBIAN_FRONTEND=noninteractive $install e"
)
for c in "${install_cases[@]}"; do
  IFS='|' read -r name uid installed sections fail expected_rc expected <<< "$c"
  fresh_state "$uid" "$installed"
  [ -z "$fail" ] || touch "$STATE/fail-$fail"
  # shellcheck disable=SC2086
  in_lib install_packages $sections
  check "install_packages: $name (status)" "$expected_rc" "$([ "$rc" -eq 0 ] && echo 0 || echo 1)"
  check "install_packages: $name (apt-get calls)" "${expected//;/$'\n'}" "$(cat "$STATE/apt.log")"
  # Scripts print their result on stdout (web-libs.sh, windows-libs.sh).
  check "install_packages: $name (stdout)" "" "$(cat "$STATE/out")"
  if [ -n "$expected" ]; then
    names="${expected##*--no-install-recommends }"
    [ "$names" = "$expected" ] && names=""
    [ -n "$names" ] &&
      check "install_packages: $name (says what)" "Installing: $names" "$(grep '^Installing' "$STATE/err")"
  fi
done

# A caller can tolerate a failure under `set -e` (windows-test.sh does), which
# `set -e` does not stop inside the function: each failure must still be
# returned. section | fail
tolerated_cases=("wine|install" "wine|update" "nosuch|")
for c in "${tolerated_cases[@]}"; do
  IFS='|' read -r section fail <<< "$c"
  fresh_state 0 ""
  [ -z "$fail" ] || touch "$STATE/fail-$fail"
  in_lib eval "install_packages $section || echo tolerated; echo after"
  check "install_packages: [$section] ${fail:+$fail }failure tolerated under set -e" "0 tolerated after" \
    "$rc $(tr '\n' ' ' < "$STATE/out" | sed 's/ $//')"
done

# ---- The deb-src entry ------------------------------------------------------------
debian=$'Types: deb\n# a comment\nURIs: http://mirror.example/debian\nSuites: bookworm bookworm-updates\nComponents: main\n\nTypes: deb\nURIs: http://mirror.example/debian-security\nSuites: bookworm-security\nComponents: main\n'
other=$'Types: deb\nURIs: https://other.example/apt\nSuites: stable\nComponents: main\n'
# deb_src_case NAME EXPECTED_URI|none [FILE CONTENT]...: with those files under
# /etc/apt, ensure_deb_src, twice, adds an entry for EXPECTED_URI (updating
# once) or none.
deb_src_case() {
  local name="$1" expected="$2" added="$work/apt/sources.list.d/hopscape-deb-src.sources"
  shift 2
  rm -rf "$work/apt"
  mkdir -p "$work/apt/sources.list.d"
  while [ $# -gt 0 ]; do printf '%s' "$2" > "$work/apt/$1"; shift 2; done
  fresh_state 1000 ""
  in_lib eval 'ensure_deb_src && ensure_deb_src'
  check "ensure_deb_src: $name (status)" 0 "$rc"
  check "ensure_deb_src: $name (stdout)" "" "$(cat "$STATE/out")"
  if [ "$expected" = none ]; then
    check "ensure_deb_src: $name (nothing added)" "no file, no update" \
      "$([ -e "$added" ] && echo file || echo no file), $([ -s "$STATE/apt.log" ] && echo update || echo no update)"
  else
    check "ensure_deb_src: $name (entry)" \
      "Types: deb-src;URIs: $expected;Suites: bookworm bookworm-updates;Components: main;Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" \
      "$(tr '\n' ';' < "$added" 2>/dev/null | sed 's/;$//')"
    check "ensure_deb_src: $name (one update, through sudo)" "sudo DEBIAN_FRONTEND= $update" "$(cat "$STATE/apt.log")"
  fi
}
deb_src_case "the machine's archive" http://mirror.example/debian sources.list.d/debian.sources "$debian"
deb_src_case "another repository's file sorts first" http://mirror.example/debian \
  sources.list.d/a-other.sources "$other" sources.list.d/debian.sources "$debian"
deb_src_case "a disabled entry is passed over" http://mirror.example/debian \
  sources.list.d/a.sources $'Enabled: no\nTypes: deb\nURIs: http://off.example/debian\nSuites: bookworm\n' \
  sources.list.d/debian.sources "$debian"
deb_src_case "one-line sources.list with options" http://list.example/debian \
  sources.list $'# deb http://commented.example/debian bookworm main\ndeb [signed-by=/k.gpg arch=amd64] http://list.example/debian bookworm main\n'
deb_src_case "no archive found: deb.debian.org" http://deb.debian.org/debian sources.list.d/a-other.sources "$other"
deb_src_case "a commented deb-src line does not count" http://list.example/debian \
  sources.list $'deb http://list.example/debian bookworm main\n# deb-src http://list.example/debian bookworm main\n'
deb_src_case "deb-src among the types already" none \
  sources.list.d/debian.sources "${debian/Types: deb/Types: deb deb-src}"
deb_src_case "deb-src in sources.list already" none \
  sources.list $'deb-src http://list.example/debian bookworm main\n'
deb_src_case "deb-src in a .list file already" none \
  sources.list.d/src.list $'deb-src http://list.example/debian bookworm main\n'

# ---- The project's own list -------------------------------------------------------
# Every section a script asks for (and setup.sh's documented ones) is there
# and lists packages.
mapfile -t asked < <({
  grep -rhoE 'install_packages( [a-z][a-z0-9-]*)+' "$source_dir/scripts" --include=*.sh |
    tr ' ' '\n' | grep -v '^install_packages$'
  printf '%s\n' build run web package
} | sort -u)
check "the scripts name sections" 1 "$([ ${#asked[@]} -gt 4 ] && echo 1 || echo 0)"
for s in "${asked[@]}"; do
  fresh_state 0 ""
  in_lib packages_in "$source_dir/deps/debian-packages.txt" "$s"
  check "deps/debian-packages.txt has [$s] with packages" "0 yes" \
    "$rc $([ -s "$STATE/out" ] && echo yes || echo no)"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
