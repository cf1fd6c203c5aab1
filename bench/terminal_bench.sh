#!/usr/bin/env bash
# What the program costs while a run counts in a terminal: the real program inside a private
# tmux server with no display, driven by send-keys through the title and the prompt to a
# 10-minute run, then measured from /proc for a while. Prints, for two terminal sizes and with
# the flashing square off and on: CPU time as a share of one core, wake-ups per second of the
# whole process, all threads (voluntary context switches; the involuntary ones beside them
# depend on the machine's load), and the bytes written to the terminal per second. The targets
# hold at 80 x 24, the size most terminals open at: CPU at most 0.1 %, 1 wake-up a second (the new
# second), at most 400 bytes a second with the square off; 160 x 60 shows how the cost grows.
# Usage: bench/terminal_bench.sh [vestrel-quadrin binary, default build/vestrel-quadrin] [seconds]
# BENCH_ENV adds to the program's environment, e.g. BENCH_ENV=SDL_AUDIODRIVER=dummy to count
# the cost of an audio device where there is none.
# Then terminal_image_bench.sh gives the same figures for sixel images in xterm. The tmux servers
# and the waits for each screen are those of the tests (tests/e2e/e2e_lib.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tests/e2e/e2e_lib.sh
source tests/e2e/e2e_lib.sh

program=$(realpath "${1:-build/vestrel-quadrin}")
seconds=${2:-60}
bench_env=${BENCH_ENV:-}
[[ -x $program ]] || cannot_go_on "no program at $program (./run.sh --version builds it)"
command -v tmux >/dev/null || cannot_go_on "tmux is missing (tools/deps/test.txt lists it)"

work=$(mktemp -d)
trap 'stop_all; rm -rf "$work"' EXIT

# The title in braille on light cyan (106) takes a key once it adds its red "PRESS A KEY".
title_waits() { pane_shows_sgr 106 && pane_shows_braille && { pane_shows_sgr 31 || pane_shows_sgr 41; }; }
# The countdown screen is white (107).
counting() { pane_shows_sgr 107; }
# reach WHAT CONDITION...: waits until the pane shows it; without it, measure (whose size this
# tells) has nothing to measure.
reach() { wait_for "$@" || cannot_go_on "no counting run to measure at $columns x $lines"; }

# CPU nanoseconds, voluntary and involuntary context switches of all threads, bytes written.
sample() {
  local pid=$1 cpu=0 voluntary=0 involuntary=0 task
  for task in /proc/"$pid"/task/*; do
    read -r ns _ <"$task/schedstat"
    cpu=$((cpu + ns))
    voluntary=$((voluntary + $(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status")))
    involuntary=$((involuntary + $(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$task/status")))
  done
  echo "$cpu $voluntary $involuntary $(awk '/^wchar/ {print $2}' /proc/"$pid"/io)"
}

measure() {
  local columns=$1 lines=$2 flash=$3 judged=$4
  # A server of its own for each measurement, so that none meets the last one shutting down.
  tmux_start bench "$columns" "$lines" "exec env $bench_env $program" ||
    cannot_go_on "tmux did not start"
  local pid
  pid=$(tmux_pane '#{pane_pid}')
  reach "the title's key wait" title_waits
  tmux_ send-keys -t bench x
  reach "the minutes question" pane_has "MINUTES: "
  tmux_ send-keys -t bench 10 Enter "$flash" n
  reach "the prompt's closing line" pane_has "PRESS A KEY TO BEGIN"
  tmux_ send-keys -t bench Space
  reach "the countdown screen" counting
  sleep 2 # into the run, past its first redraws
  local before after
  before=$(sample "$pid")
  sleep "$seconds"
  after=$(sample "$pid")
  tmux_end
  read -r cpu0 vol0 invol0 bytes0 <<<"$before"
  read -r cpu1 vol1 invol1 bytes1 <<<"$after"
  awk -v size="${columns} x ${lines}" -v flash="$flash" -v s="$seconds" \
    -v cpu=$((cpu1 - cpu0)) -v vol=$((vol1 - vol0)) -v invol=$((invol1 - invol0)) \
    -v bytes=$((bytes1 - bytes0)) -v judged="$judged" 'BEGIN {
      share = cpu / (s * 1e9) * 100; wakes = vol / s
      printf "%-9s  flash %s  CPU %5.3f %%  wake-ups %4.2f/s (involuntary %4.2f/s)  %7.0f bytes/s  %s\n",
        size, flash, share, wakes, invol / s, bytes / s,
        judged == "n" ? "" : (share <= 0.1 && wakes <= 1.05 && (flash == "y" || bytes / s <= 400)) ? "within targets" : "OVER TARGET"
    }'
}

echo "terminal presenter, ${seconds} s of a counting run each:"
for flash in n y; do measure 80 24 "$flash" y; done
for flash in n y; do measure 160 60 "$flash" n; done

echo
bench/terminal_image_bench.sh "$program" "$seconds"
