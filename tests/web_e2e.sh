#!/usr/bin/env bash
# The web page in the system's Chromium: builds the page (up to date if tools/build-web has just
# run), installs the test's Node packages when missing, and runs web/web_e2e.js on the page.
# Usage: web_e2e.sh <web build folder> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 work=$2

"$here/../tools/build-web" "$build"
if [[ ! -f $here/web/node_modules/.package-lock.json ||
  $here/web/package-lock.json -nt $here/web/node_modules/.package-lock.json ]]; then
  (cd "$here/web" && npm ci --no-audit --no-fund)
fi
node "$here/web/web_e2e.js" "$build/vestrel-quadrin.html" "$work"
