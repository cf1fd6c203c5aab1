#!/usr/bin/env bash
# What the web page costs while a run counts: the page opened from its file in headless Chromium,
# measured from /proc first idle on the title screen (no timer at all: the browser's own cost),
# then driven through the prompt to a 60-minute run and measured while it counts. Prints the
# CPU time of the page's renderer process as a share of one core (target at most 1 %), with the
# flashing square off and on, and the browser's other processes beside it.
# Usage: bench/web_page_bench.sh [web build folder, default build-web] [seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build-web}")
seconds=${2:-60}

# shellcheck source=tests/e2e/e2e_lib.sh
source tests/e2e/e2e_lib.sh
# shellcheck source=tests/e2e/web/node_modules.sh
source tests/e2e/web/node_modules.sh
tools/build-web "$build" >/dev/null || cannot_go_on "the web page did not build"
web_node_modules "$build/node" >/dev/null || cannot_go_on "the Node packages did not install"
for flash in n y; do
  node bench/web_page_bench.js "$build/vestrel-quadrin.html" "$seconds" "$flash"
done
