#!/usr/bin/env bash
# The end-to-end tests under load: runs every test of the CTest label e2e in a build tree, ROUNDS
# times in a row, while half of this machine's cores are kept busy by spinning processes, and
# prints the count of test runs and of failures, with the failed tests' names; each round's CTest
# output goes to <build dir>/e2e_under_load-<round>.log. Exits 1 if any run failed.
#   bench/e2e_under_load.sh [build dir, default build-test] [rounds, default 3]
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/../tests/e2e/e2e_lib.sh"
build=$(realpath "${1:-build-test}")
rounds=${2:-3}
cores=$(nproc)
busy=$((cores / 2))
[[ -f $build/CTestTestfile.cmake ]] || cannot_go_on "$build is not a build tree with tests"

trap stop_all EXIT
for ((i = 0; i < busy; i++)); do
  sh -c 'while :; do :; done' &
  stop_at_exit process $!
done

runs=0 failures=0
start=$SECONDS
for ((round = 1; round <= rounds; round++)); do
  log=$build/e2e_under_load-$round.log
  (cd "$build" && ctest -L e2e -j"$cores" --timeout 900 --output-on-failure) >"$log" 2>&1 || true
  count=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log")
  if [[ -z $count ]]; then
    failures=$((failures + 1))
    echo "round $round: CTest ended without a summary; log $log"
    continue
  fi
  bad=$(sed -n 's/.* \([0-9]*\) tests failed out of .*/\1/p' "$log")
  skipped=$(grep -c -E '^ *[0-9]+/[0-9]+ Test .*\*\*\*Skipped' "$log" || true)
  mapfile -t names < <(sed -n '/^The following tests FAILED/,$s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$log")
  runs=$((runs + count))
  failures=$((failures + bad))
  echo "round $round: $count tests, $bad failed${names[*]:+ (${names[*]})}, $skipped skipped;" \
    "load average $(cut -d' ' -f1-3 /proc/loadavg); log $log"
done
echo "e2e under load: $rounds rounds, $runs test runs, $failures failures," \
  "$busy of $cores cores kept busy, $((SECONDS - start)) s"
((failures == 0 && runs > 0))
