#!/usr/bin/env bash
# The developers' test command. Installs the Debian packages the build and the tests need (when
# missing), builds the program and its tests with the sanitizers and warnings as errors, then
# whole as Release with GCC and as RelWithDebInfo with clang, builds the web page, runs every
# CTest test, then the static analysis and a minute of each fuzz target, and checks that the
# source tree is as it was. Every stage runs even when one before it failed.
# Each stage's output goes to build-test/logs/<stage>.log, whose tail is shown when the stage
# fails; a summary of every stage ends the run. Exits 1 if any stage failed.
#   ./test.sh
# shellcheck disable=SC2317 # the stages are functions that stage runs
set -uo pipefail
cd "$(dirname "$0")" || exit
build_dir=build-test
logs=$build_dir/logs
mkdir -p "$logs"
export VQ_WERROR=ON
jobs=$(nproc)
tail_lines=40
exec 4>&1 # the terminal, for what a stage shows while it runs

names=() results=() seconds=() notes=()

# stage NAME NOTE_COMMAND COMMAND...: runs COMMAND with its output in the stage's log, and records
# whether it passed and, from NOTE_COMMAND run on the log, a line to sum it up.
stage() {
  local name=$1 note=$2 log
  shift 2
  log=$logs/${name// /-}.log
  echo "== $name (log: $log)"
  local start=$SECONDS status=0
  "$@" </dev/null >"$log" 2>&1 || status=$?
  names+=("$name")
  seconds+=($((SECONDS - start)))
  notes+=("$("$note" "$log" 2>/dev/null | head -1)")
  if ((status == 0)); then
    results+=(ok)
  else
    results+=(FAILED)
    echo "   FAILED (exit status $status); the last $tail_lines lines of $log:"
    tail -n "$tail_lines" "$log" | sed 's/^/   | /'
  fi
}

last_line() { grep -v '^\s*$' "$1" | tail -1; }

dependencies() {
  tools/install-deps tools/deps/build.txt tools/deps/test.txt tools/deps/web.txt || return
  # NodeSource's Node brings its npm; Debian's own Node needs Debian's npm beside it.
  command -v npm >/dev/null || tools/install-deps tools/deps/npm.txt
}

compile() {
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=ON -DVQ_WERROR=ON &&
    cmake --build "$build_dir" -j"$jobs"
}
build_note() {
  echo "$(grep -c '^\[ *[0-9]*%\] Building' "$1") files compiled," \
    "$(grep -c ': warning:' "$1") warnings, $(grep -c ': error:' "$1") errors"
}

# The tests' build is GCC's at -O0; optimised builds with either compiler meet warnings of their
# own, so both are built whole too (their tests run in the build above).
other_compilers() {
  cmake -S . -B "$build_dir/release-gcc" -DCMAKE_BUILD_TYPE=Release -DVQ_WERROR=ON &&
    cmake --build "$build_dir/release-gcc" -j"$jobs" &&
    CC=clang CXX=clang++ cmake -S . -B "$build_dir/relwithdebinfo-clang" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_WERROR=ON &&
    cmake --build "$build_dir/relwithdebinfo-clang" -j"$jobs"
}

# The web page's test builds the page here too; building it first makes that a check of the
# finished page.
web_page() { tools/build-web --no-install "$build_dir/web-page"; }

# CTest pads its progress lines to the longest test name; the tests that did not pass are shown
# on the terminal as they end, their lines shortened.
run_tests() {
  (cd "$build_dir" && ctest --output-on-failure -j"$jobs" --timeout 600) |
    tee >(grep --line-buffered -E '^ *[0-9]+/[0-9]+ Test .*(\*\*\*|Not Run)' |
      sed -u -E 's/ \.{2,}/ /; s/^ */   /' >&4)
}
tests_note() {
  local summary skipped failed
  summary=$(grep -E 'tests passed, [0-9]+ tests failed' "$1")
  skipped=$(grep -c -E '^ *[0-9]+/[0-9]+ Test .*\*\*\*Skipped' "$1")
  failed=$(sed -n '/^The following tests FAILED/,$s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$1" |
    paste -sd ' ')
  echo "${summary:-no summary}, $skipped skipped${failed:+; failed: $failed}"
}

static_analysis() { tools/static-analysis; }
fuzzing() { fuzz/run 60; }
fuzzing_note() {
  sed -n -E 's/^fuzz ([^:]*): ([0-9]+) executions.*findings ([0-9]+).*/\1 \2 runs, \3 findings/p' "$1" |
    paste -sd ';' | sed 's/;/; /g'
}

# The tests and the builds leave nothing in the source tree outside the git-ignored build folders.
tree_before=$(git status --porcelain 2>/dev/null)
source_tree() {
  local now
  now=$(git status --porcelain 2>/dev/null)
  [[ $now == "$tree_before" ]] && return
  echo "changed in the source tree while the tests ran:"
  diff <(echo "$tree_before") <(echo "$now") | sed -n 's/^> //p'
  return 1
}
source_tree_note() {
  if [[ -s $1 ]]; then echo "changed: $(sed '1d; s/^...//' "$1" | paste -sd ' ')"; else echo "as it was"; fi
}

start=$SECONDS
stage dependencies last_line dependencies
stage build build_note compile
stage "other compilers" build_note other_compilers
stage "web page" last_line web_page
stage tests tests_note run_tests
stage "static analysis" last_line static_analysis
stage fuzzing fuzzing_note fuzzing
stage "source tree" source_tree_note source_tree

echo
echo "Summary ($((SECONDS - start)) s in all; logs in $logs):"
failed=0
for i in "${!names[@]}"; do
  printf '  %-16s %-7s %5s s  %s\n' "${names[$i]}" "${results[$i]}" "${seconds[$i]}" "${notes[$i]}"
  [[ ${results[$i]} == ok ]] || failed=1
done
exit $failed
