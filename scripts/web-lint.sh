#!/usr/bin/env bash
# Checks the page's and the studio's scripts without a browser: their types
# (tsc --noEmit, tsconfig.json: every module under // @ts-check) and ESLint's
# rules (eslint.config.mjs). The tools are package-lock.json's, installed by
# scripts/web.sh (npm ci).
# Usage: web-lint.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
if [ ! -x node_modules/.bin/tsc ] || [ ! -x node_modules/.bin/eslint ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
node_modules/.bin/tsc -p tsconfig.json
node_modules/.bin/eslint --max-warnings 0 .
