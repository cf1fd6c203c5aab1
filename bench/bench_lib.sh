# shellcheck shell=bash
# Sourced by the benchmark scripts after the tests' tests/e2e/e2e_lib.sh (or x_session.sh), whose
# wait_until it waits with: what a benchmark needs beside the tests' servers, a process's end, a
# window waited for and given the focus, and the colours a screen shows counted. Every wait is
# bounded by the clock, never by a count of tries.

# As long as the tests wait, so that a busy machine only makes a benchmark slower to start.
bench_patience_s=${VQ_TEST_PATIENCE_S:-60}

# bench_gone PID: whether the process has ended.
bench_gone() { ! kill -0 "$1" 2>/dev/null; }

# bench_window SEARCH...: prints the first window that `xdotool search SEARCH...` finds, once one
# shows; 1 if none does in time. A search that a window vanishing under it ends is repeated.
bench_search() { bench_found=$(xdotool search "$@" 2>/dev/null | head -1) && [[ -n $bench_found ]]; }
bench_window() {
  bench_found=
  wait_until "$bench_patience_s" bench_search "$@" && echo "$bench_found"
}

# bench_activate ID: asks the window manager to give the window the focus and waits until it has
# it, so that the keys typed next reach it; 1 if it never does.
bench_active() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }
# A busy window manager can miss the request, so it is made twice.
bench_activate() {
  local _
  for _ in 1 2; do
    xdotool windowactivate "$1" 2>/dev/null || true
    wait_until "$bench_patience_s" bench_active "$1" && return 0
  done
  return 1
}

# bench_histogram: ImageMagick's histogram on standard input as lines "COUNT RRGGBB".
bench_histogram() { sed -n 's/^ *\([0-9]*\):.*#\([0-9A-Fa-f]\{6\}\).*/\1 \2/p'; }

# bench_enough COLOURS RRGGBB:LEAST...: whether the lines COLOURS of bench_histogram hold at least
# LEAST pixels of each colour.
bench_enough() {
  local colours=$1 want hex least count
  shift
  for want in "$@"; do
    IFS=: read -r hex least <<<"$want"
    count=$(awk -v hex="$hex" 'toupper($2) == toupper(hex) { n += $1 } END { print n + 0 }' \
      <<<"$colours")
    ((count >= least)) || return 1
  done
}

# bench_x_shows RRGGBB:LEAST...: whether the X screen of DISPLAY holds them now.
bench_x_shows() {
  bench_enough "$(import -window root -depth 8 -format %c histogram:info:- 2>/dev/null |
    bench_histogram)" "$@"
}
