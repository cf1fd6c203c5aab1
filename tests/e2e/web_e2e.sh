#!/usr/bin/env bash
# The web page in the system's Chromium: builds the page into the given web build folder (up to
# date if the test command has just built it there), installs the test's Node packages beside it
# when missing, and runs a test of tests/e2e/web on the page (web_e2e.js, the desktop, unless another
# is named). Installs nothing on the machine and writes nothing into the source tree.
# Usage: web_e2e.sh <web build folder> <work folder> [test script]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 work=$2 script=${3:-web_e2e.js}
# shellcheck source=tests/e2e/e2e_lib.sh
source "$here/e2e_lib.sh"
# shellcheck source=tests/e2e/web/node_modules.sh
source "$here/web/node_modules.sh"

begin_checks "web page (${script%.js})"
"$here/../../tools/build-web" --no-install "$build"
mkdir -p "$work"
web_node_modules "$build/node" >"$work/npm.log" 2>&1 ||
  { cat "$work/npm.log"; give_up "the test's Node packages did not install"; }
# The checks and their summary are the test script's (tests/e2e/web/checks.js); exec leaves the
# library's exit to node.
exec node "$here/web/$script" "$build/vestrel-quadrin.html" "$work"
