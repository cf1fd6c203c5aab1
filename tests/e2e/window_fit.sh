#!/usr/bin/env bash
# `--window` on real screens: an Xvfb screen with openbox as window manager, at 1280 x 1024 (where
# the picture at scale 2 fits the screen but its frame would not) and at 1600 x 1200. The window
# must open at the largest whole scale whose frame, as openbox reports it, fits the screen, with
# its frame whole on the screen and centred. Skipped (exit code 77) only where Xvfb cannot run.
#   window_fit.sh <vestrel-quadrin> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$1
begin_checks "window fit" "$2"

need_x_tools openbox xdotool xprop xwininfo

# Waits (bounded) until the window's size and place stop changing, and prints
# "x y width height left right top bottom": its own pixels, then the frame openbox reports.
geometry_settled() {
  last_geometry=$geometry
  geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
      /^  Width/ {w = $NF} /^  Height/ {h = $NF} END {print x, y, w, h}')
  geometry+=" $(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,)"
  [[ $geometry == "$last_geometry" && $geometry == *" "*" "*" "*" "*" "*" "*" "* ]] ||
    { sleep 0.1; return 1; }
}
settled_geometry() {
  geometry='' last_geometry=''
  wait_until "$e2e_patience_s" geometry_settled "$1" || true
  echo "$geometry"
}

export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0
for size_and_scale in 1280x1024:1 1600x1200:2; do
  size=${size_and_scale%:*}
  stop_all
  start_x_screen "$size"
  screen_width=${size%x*} screen_height=${size#*x}
  "$program" --window >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
  window=$(program_window "$program_pid") || give_up "$size: no window appeared"
  read -r x y width height left right top bottom <<<"$(settled_geometry "$window")"
  echo "$size: window ${width}x$height at ($x, $y), frame left $left right $right top $top bottom $bottom"

  # The largest whole scale whose frame fits, worked out here from openbox's frame.
  scale=1
  while (((scale + 1) * 640 + left + right <= screen_width &&
    (scale + 1) * 480 + top + bottom <= screen_height)); do
    scale=$((scale + 1))
  done
  if ((scale == ${size_and_scale#*:})); then
    pass "$size: the frame $left/$right/$top/$bottom allows scale $scale"
  else
    fail "$size: the frame $left/$right/$top/$bottom allows scale $scale, not ${size_and_scale#*:}"
  fi
  if ((width == 640 * scale && height == 480 * scale)); then
    pass "$size: the window is ${width}x$height, scale $scale"
  else
    fail "$size: the window is ${width}x$height, not scale $scale"
  fi
  frame_left=$((x - left)) frame_top=$((y - top))
  frame_right=$((screen_width - (x + width + right))) frame_bottom=$((screen_height - (y + height + bottom)))
  margins="left $frame_left right $frame_right top $frame_top bottom $frame_bottom"
  if ((frame_left >= 0 && frame_top >= 0 && frame_right >= 0 && frame_bottom >= 0)); then
    pass "$size: the frame is on the screen"
  else
    fail "$size: the frame runs off the screen (margins $margins)"
  fi
  if ((frame_left - frame_right <= 1 && frame_right - frame_left <= 1 &&
    frame_top - frame_bottom <= 1 && frame_bottom - frame_top <= 1)); then
    pass "$size: the frame is centred (margins $margins)"
  else
    fail "$size: not centred (margins $margins)"
  fi
  stop_process "$program_pid"
done
