#!/usr/bin/env bash
# Builds the program (installing its Debian packages when missing) and runs it.
# Arguments are passed on to the program (--window, --help, --version).
# The build says one line on standard error when it has something to build, and keeps its log in
# build/build.log, shown only when the build fails, so that standard output is the program's
# alone: ./run.sh --help | less.
set -euo pipefail
cd "$(dirname "$0")"
# What the install does is told on standard error; that all were present is not told.
tools/install-deps tools/deps/build.txt | { grep -v '^install-deps: all ' || true; } >&2
mkdir -p build
log=build/build.log
told=no
building() {
  [[ $told == yes ]] || echo "run.sh: building build/vestrel-quadrin (log: $log)" >&2
  told=yes
}
# A first configuring takes a while before any build line, so it is told at once; else the build
# is told at its first line that is more than cmake's configuring or a target found up to date,
# so that a build with nothing to do says nothing.
[[ -f build/CMakeCache.txt ]] || building
say_if_building() {
  local line
  while IFS= read -r line; do
    case $line in
      '-- '* | *'] Built target '*) ;;
      *) building ;;
    esac
  done
}
# The tests are not configured: what they need (GoogleTest, Weston, ...) is not in build.txt.
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVQ_TESTS=OFF &&
  cmake --build build -j"$(nproc)" --target vestrel-quadrin; } 2>&1 |
  tee "$log" | say_if_building; then
  cat "$log" >&2
  echo "run.sh: the build failed; its log is $log" >&2
  exit 1
fi
exec build/vestrel-quadrin "$@"
