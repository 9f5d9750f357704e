# shellcheck shell=bash
# Installing Debian packages, shared by the scripts (sourced):
#   install_packages SECTION...  installs those packages of the sections named
#                                of deps/debian-packages.txt that are missing
#   ensure_deb_src               adds a deb-src entry for the archive the
#                                machine uses, unless it has one already
# They print on stderr only, as apt-get's output goes there too: some scripts
# print their result on stdout. They return non-zero on failure rather than
# relying on `set -e`, so that a caller can tolerate it (`... || echo`).
# Uses sudo when not run as root.

packages_file="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/deps/debian-packages.txt"
apt_etc=/etc/apt
apt_options=(-o DPkg::Lock::Timeout=900)

# packages_in FILE SECTION...: the packages of those sections, one a line,
# each once, in the file's order. A line holds a `[section]` header or package
# names; `#` starts a comment. A section that is not in the file is an error.
packages_in() {
  local file="$1"; shift
  local -A wanted=() found=() seen=()
  local section="" line word s
  local -a words
  for s in "$@"; do wanted[$s]=1; done
  [ -r "$file" ] || { echo "packages: cannot read $file" >&2; return 1; }
  while IFS= read -r line || [ -n "$line" ]; do
    line="${line%%#*}"
    read -r -a words <<< "$line"
    [ ${#words[@]} -gt 0 ] || continue
    if [[ "${words[0]}" == \[*\] ]]; then
      section="${words[0]:1:-1}"
      if [ -z "$section" ] || [ ${#words[@]} -ne 1 ]; then
        echo "packages: bad section header in $file: $line" >&2
        return 1
      fi
      found[$section]=1
      continue
    fi
    [ -n "$section" ] || { echo "packages: ${words[0]} is in no section in $file" >&2; return 1; }
    [ -n "${wanted[$section]:-}" ] || continue
    for word in "${words[@]}"; do
      [ -z "${seen[$word]:-}" ] || continue
      seen[$word]=1
      echo "$word"
    done
  done < "$file"
  for s in "$@"; do
    [ -n "${found[$s]:-}" ] || { echo "packages: no section [$s] in $file" >&2; return 1; }
  done
}

# Whether a package is installed (for every architecture dpkg lists it with).
package_installed() {
  case "$(dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null)" in
    *"install ok installed"*) return 0 ;;
    *) return 1 ;;
  esac
}

packages_sudo() {
  if [ "$(id -u)" -ne 0 ]; then echo sudo; fi
}

# install_packages SECTION...: installs what those sections list and the
# machine lacks (updating the package lists once first); nothing when all
# are there.
install_packages() {
  local list p sudo
  local -a missing=()
  list="$(packages_in "$packages_file" "$@")" || return 1
  for p in $list; do
    package_installed "$p" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  sudo="$(packages_sudo)"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get "${apt_options[@]}" update -qq >&2 || return 1
  # Through env: sudo would drop the variable from the environment.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}" >&2
}

# apt_files PATTERN...: those of the apt source files given that exist.
apt_files() {
  local f
  for f in "$@"; do
    if [ -f "$f" ]; then echo "$f"; fi
  done
}

# The archive the machine gets Debian 12 (bookworm) from: the first deb entry
# for that suite, else deb.debian.org.
debian_archive_uri() {
  local uri=""
  local -a files
  mapfile -t files < <(apt_files "$apt_etc"/sources.list.d/*.sources)
  if [ ${#files[@]} -gt 0 ]; then
    uri="$(awk 'BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uri = ""; suites = ""; on = 1
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = " " substr($i, 7) " "
          else if ($i ~ /^URIs:/) { split(substr($i, 6), w, " "); uri = w[1] }
          else if ($i ~ /^Suites:/) suites = " " substr($i, 8) " "
          else if ($i ~ /^Enabled:[ \t]*no/) on = 0
        }
        if (on && uri != "" && types ~ /[ \t]deb[ \t]/ && suites ~ /[ \t]bookworm[ \t]/) { print uri; exit }
      }' "${files[@]}")"
  fi
  mapfile -t files < <(apt_files "$apt_etc"/sources.list "$apt_etc"/sources.list.d/*.list)
  if [ -z "$uri" ] && [ ${#files[@]} -gt 0 ]; then
    uri="$(awk '{ line = $0; sub(/\[[^]]*\]/, "", line); split(line, w, " ")
                 if (w[1] == "deb" && w[3] == "bookworm") { print w[2]; exit } }' "${files[@]}")"
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

# ensure_deb_src: `apt-get source` needs a deb-src entry; adds one for the
# archive the machine uses (then updates the package lists), unless some
# deb-src entry is configured already.
ensure_deb_src() {
  local sudo
  local -a files
  mapfile -t files < <(apt_files "$apt_etc"/sources.list.d/*.sources)
  if [ ${#files[@]} -gt 0 ] && grep -qE '^Types:.*[[:space:]]deb-src([[:space:]]|$)' "${files[@]}"; then
    return 0
  fi
  mapfile -t files < <(apt_files "$apt_etc"/sources.list "$apt_etc"/sources.list.d/*.list)
  if [ ${#files[@]} -gt 0 ] && grep -qE '^deb-src[[:space:]]' "${files[@]}"; then
    return 0
  fi
  sudo="$(packages_sudo)"
  echo "Adding a deb-src entry: $apt_etc/sources.list.d/hopscape-deb-src.sources" >&2
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: %s\n' \
    "$(debian_archive_uri)" /usr/share/keyrings/debian-archive-keyring.gpg |
    $sudo tee "$apt_etc/sources.list.d/hopscape-deb-src.sources" > /dev/null || return 1
  $sudo apt-get "${apt_options[@]}" update -qq >&2
}
