#!/usr/bin/env bash
# What the program costs while a run counts in a terminal that draws sixel images: Debian's xterm
# as a VT340 on a private Xvfb screen, the program inside it with no display of its own, driven by
# xdotool through the title and the prompt to a 10-minute run, then measured from /proc. Prints,
# with the flashing square off and on: CPU time as a share of one core (target at most 0.1 %),
# wake-ups per second of the whole process, all threads (target 1), and the bytes written to the
# terminal per second. terminal_bench.sh runs it after the cells figures. The X screen, openbox,
# the windows and screens waited for and the waits are those of the tests (tests/e2e/e2e_lib.sh).
# Usage: bench/terminal_image_bench.sh [vestrel-quadrin binary, default build/vestrel-quadrin] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=tests/e2e/e2e_lib.sh
source tests/e2e/e2e_lib.sh

program=$(realpath "${1:-build/vestrel-quadrin}")
seconds=${2:-60}
[[ -x $program ]] || cannot_go_on "no program at $program (./run.sh --version builds it)"
for tool in Xvfb openbox xprop xterm xdotool import; do
  command -v "$tool" >/dev/null || cannot_go_on "$tool is missing (tools/deps/test.txt lists it)"
done

work=$(mktemp -d)
trap 'stop_all; rm -rf "$work"' EXIT

start_x_session 1280x1024

# The screens told apart by their colours as xterm's sixel colour registers give them back, the
# picture at scale 1: the title's light cyan with its red "PRESS A KEY" (added when it takes a
# key), the countdown screen's white.
title_waits=(54FFFF:200000 AB0000:300)
counting=(FFFFFF:200000)

# CPU nanoseconds, voluntary context switches of all threads, bytes written.
sample() {
  local pid=$1 cpu=0 voluntary=0 task
  for task in /proc/"$pid"/task/*; do
    read -r ns _ <"$task/schedstat"
    cpu=$((cpu + ns))
    voluntary=$((voluntary + $(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status")))
  done
  echo "$cpu $voluntary $(awk '/^wchar/ {print $2}' /proc/"$pid"/io)"
}

measure() {
  local flash=$1 title="vq-bench-$$-$1"
  rm -f "$work/pid"
  xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' \
    -bg black -fg white -fa 'Spleen 8x16' -fs 12 -geometry 100x40 -title "$title" \
    -e sh -c "echo \$\$ >'$work/pid'; exec env -u DISPLAY LANG=C.UTF-8 '$program'" &
  local xterm_pid=$!
  stop_at_exit process "$xterm_pid"
  local window pid
  window=$(find_window --onlyvisible --name "^$title\$") || cannot_go_on "no xterm window showed"
  wait_until "$e2e_patience_s" test -s "$work/pid" || cannot_go_on "the program did not start in xterm"
  pid=$(cat "$work/pid")
  activate_window "$window" || cannot_go_on "the xterm window never had the focus"
  wait_until "$e2e_patience_s" x_shows "${title_waits[@]}" ||
    cannot_go_on "the title screen did not show"
  xdotool key --delay 100 x 1 0 Return "$flash" n space
  wait_until "$e2e_patience_s" x_shows "${counting[@]}" ||
    cannot_go_on "the countdown screen did not show"
  sleep 2 # into the run, past its first redraws
  local before after
  before=$(sample "$pid")
  sleep "$seconds"
  after=$(sample "$pid")
  xdotool key Escape
  wait_gone "$e2e_patience_s" "$xterm_pid" || true
  stop_process "$xterm_pid"
  read -r cpu0 vol0 bytes0 <<<"$before"
  read -r cpu1 vol1 bytes1 <<<"$after"
  awk -v flash="$flash" -v s="$seconds" -v cpu=$((cpu1 - cpu0)) -v vol=$((vol1 - vol0)) \
    -v bytes=$((bytes1 - bytes0)) 'BEGIN {
      share = cpu / (s * 1e9) * 100; wakes = vol / s
      printf "sixel 100 x 40  flash %s  CPU %5.3f %%  wake-ups %4.2f/s  %7.0f bytes/s  %s\n",
        flash, share, wakes, bytes / s,
        (share <= 0.1 && wakes <= 1.05) ? "within targets" : "OVER TARGET"
    }'
}

echo "terminal presenter in xterm as a VT340 (sixel, scale 1), ${seconds} s of a counting run each:"
for flash in n y; do measure "$flash"; done
