#!/usr/bin/env bash
# Installs the Debian packages that are missing. Usage: setup.sh build|run|web|package
# ("run", "web" and "package" install the build packages too).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
want="${1:-build}"

packages=()
section=""
while IFS= read -r line; do
  line="${line%%#*}"
  line="$(echo "$line" | tr -d '[:space:]')"
  [ -z "$line" ] && continue
  if [[ "$line" == \[*\] ]]; then section="${line//[\[\]]/}"; continue; fi
  if [ "$section" = build ] || { [ "$want" != build ] && [ "$section" = "$want" ]; }; then
    packages+=("$line")
  fi
done < "$here/deps/debian-packages.txt"

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
  --no-install-recommends "${missing[@]}"
