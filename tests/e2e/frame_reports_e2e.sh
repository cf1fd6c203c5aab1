#!/usr/bin/env bash
# `--window` under window managers that report the window's frame (_NET_FRAME_EXTENTS) as zero
# on every side, half a second late, or never: the deaf window manager's modes, on a 1280 x 1024
# Xvfb screen. In each the title screen must show laid out for the window's real size, the
# picture at the largest whole scale that fits it, centred, and soon after the start; a frame of
# zero is a frame reported, so there the window takes the screen's largest scale, 1280 x 960; a
# late report changes nothing of what is shown. SIGTERM then ends the program with 143. Skipped
# (exit code 77) only where Xvfb cannot run.
#   frame_reports_e2e.sh <vestrel-quadrin> <deaf_window_manager> <picture_watch> <work dir>
# The time to the first picture is taken from outside by picture_watch, which reads a few pixels
# every 5 ms; the bound holds for a sanitizer build on a busy machine with 2 cores.
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$1 window_manager=$2 picture_watch=$3
begin_checks "frame reports" "$4"

need_x_tools xdotool xprop xwininfo import convert

# A case: the manager's mode, and the window's size where the mode decides it ("-": any).
cases=(
  "zero|1280x960"
  "late 500|-"
  "never|-"
)

export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0
frame_reported() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '; }
for row in "${cases[@]}"; do
  IFS='|' read -r mode size <<<"$row"
  stop_all
  start_xvfb "$work" 1280x1024 || skip "Xvfb cannot run here: $(tail -1 "$work/xvfb.log")"
  # shellcheck disable=SC2086 # the mode is the manager's words
  "$window_manager" $mode 2>>"$work/window-manager.log" &
  stop_at_exit process $!
  wait_until "$e2e_patience_s" e2e_wm_running || give_up "$mode: the window manager did not start"

  start_laid_out "$mode"
  if [[ $size != - ]]; then expect_equal "$mode: the window's size" "${laid_out_window%%,*}" "$size"; fi
  if [[ $mode == late* ]]; then
    if wait_until "$e2e_patience_s" frame_reported "$window" && window_laid_out "$window"; then
      pass "$mode: still laid out ($laid_out_window) once the frame is reported"
    else
      fail "$mode: once the frame is reported, the window is $laid_out_window and the box '$laid_out_box'"
    fi
  fi
  kill -TERM "$program_pid"
  expect_exit 143 "$mode: SIGTERM" || true
done
