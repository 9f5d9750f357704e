#!/usr/bin/env bash
# Builds the browser version (scripts/web.sh) and runs its tests in headless
# Chromium against the headless runner of the build folder given.
# Usage: web-test.sh [BUILD_DIR]   (default build; needs its hopscape-sim, and
# builds its catalogues and hopscape-solve)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
# shellcheck source=scripts/lib/stages.sh
source "$here/scripts/lib/stages.sh"
build="${1:-build}"
stage "  browser: build" bash scripts/web.sh
# The scripts' types and lint rules first: quicker than any browser test.
stage "  browser: types and lint" bash scripts/web-lint.sh
# The runner compared with the page speaks its language: the catalogues.
cmake --build "$build" --target hopscape_catalogues > /dev/null
# The studio's test compares with the playtester's answer.
cmake --build "$build" --target hopscape-solve > /dev/null
# The pages' parts without a page, in Node: the game-file reader and writer
# (each reading compared with the loader's, hopscape-sim --fields), the undo
# history, the zip writer, the export of saves and settings, the keeper of
# the system folder and the texts.
HOPSCAPE_SIM="$(cd "$build" && pwd)/hopscape-sim" stage "  browser: unit tests" node --test tests/web/unit/
/usr/bin/python3 tests/web/browser_test.py build-web/site "$build/hopscape-sim" "$here"
for t in media_touch keep offline reach studio studio_tabs studio_tools studio_verdicts studio_worker watch beside bounds; do
  /usr/bin/python3 "tests/web/${t}_test.py" build-web/site "$build/hopscape-sim" "$here"
done
