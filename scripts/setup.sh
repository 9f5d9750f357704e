#!/usr/bin/env bash
# Installs the Debian packages that are missing. Usage: setup.sh build|run|web|package
# ("run", "web" and "package" install the build packages too; so does any
# other section of deps/debian-packages.txt named).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/lib/packages.sh
source "$here/scripts/lib/packages.sh"
install_packages build "${1:-build}"
