#!/usr/bin/env bash
# The Windows stage of the test command: builds the Windows programs and the
# installer (scripts/windows.sh), then tests them under wine against the
# Linux runner of BUILD_DIR. Skipped, and said so, where wine cannot be
# installed.
# Usage: windows-test.sh [LINUX_BUILD_DIR]   (default build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
# shellcheck source=scripts/lib/stages.sh
source "$here/scripts/lib/stages.sh"
linux_build="${1:-build}"

# shellcheck source=scripts/lib/packages.sh
source "$here/scripts/lib/packages.sh"
install_packages wine ||
  echo "wine could not be installed: the tests under wine will be skipped"

stage "  windows: build" bash scripts/windows.sh
version="$(sed -n 's/^project(Hopscape VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
status=0
bash tests/wine/wine_test.sh "dist/hopscape-$version-win64" "$linux_build/hopscape-sim" "$here" \
  "dist/hopscape-$version-win64-setup.exe" build-win64/hopscape.ico || status=$?
if [ "$status" -eq 77 ]; then
  echo "Windows tests SKIPPED (see above)"
  exit 0
fi
exit "$status"
