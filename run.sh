#!/usr/bin/env bash
# Builds the program (installing its Debian packages when missing) and runs it.
# Arguments are passed on to the program (--window, --help, --version).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps tools/deps/build.txt
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target vestrel-quadrin
exec build/vestrel-quadrin "$@"
