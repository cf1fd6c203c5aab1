#!/usr/bin/env bash
# Builds the program (installing its Debian packages when missing) and runs it.
# Arguments are passed on to the program (--window, --help, --version).
# The build says one line on standard error and keeps its log in build/build.log, shown only when
# the build fails, so that standard output is the program's alone: ./run.sh --help | less.
set -euo pipefail
cd "$(dirname "$0")"
# What the install does is told on standard error; that all were present is not told.
tools/install-deps tools/deps/build.txt | { grep -v '^install-deps: all ' || true; } >&2
mkdir -p build
log=build/build.log
echo "run.sh: building build/vestrel-quadrin (log: $log)" >&2
# The tests are not configured: what they need (GoogleTest, Weston, ...) is not in build.txt.
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVQ_TESTS=OFF &&
  cmake --build build -j"$(nproc)" --target vestrel-quadrin; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed; its log is $log" >&2
  exit 1
fi
exec build/vestrel-quadrin "$@"
