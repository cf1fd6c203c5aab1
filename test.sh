#!/usr/bin/env bash
# Builds the program and its tests with the sanitizers (installing the Debian packages they need
# when missing) and the web page, runs every test, then the static analysis and a minute of each
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps tools/deps/build.txt tools/deps/test.txt tools/deps/web.txt
# NodeSource's Node brings its npm; Debian's own Node needs Debian's npm beside it.
command -v npm >/dev/null || tools/install-deps tools/deps/npm.txt
tools/build-web
(cd tests/web && npm ci --no-audit --no-fund)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)" --timeout 600
cd ..
tools/static-analysis
fuzz/run 60
