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
work=$2

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
need_x_tools openbox xdotool xprop xwininfo
rm -rf "$work"
mkdir -p "$work"

helpers=()
cleanup() {
  for ((i = ${#helpers[@]} - 1; i >= 0; i--)); do stop_process "${helpers[i]}"; done
  return 0
}
trap cleanup EXIT

# Starts a fresh Xvfb screen of the given size with openbox on it, and exports its DISPLAY.
open_screen() {
  cleanup
  helpers=()
  start_xvfb "$work" "$1" || skip "Xvfb cannot run here: $(tail -1 "$work/xvfb.log")"
  helpers+=("$e2e_xvfb_pid")
  start_openbox "$work/openbox.log" || fail "openbox did not start"
  helpers+=("$e2e_openbox_pid")
}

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
  open_screen "$size"
  screen_width=${size%x*} screen_height=${size#*x}
  "$program" --window >"$work/program.log" 2>&1 &
  program_pid=$!
  helpers+=("$program_pid")
  window=$(program_window "$program_pid") || fail "$size: no window appeared"
  read -r x y width height left right top bottom <<<"$(settled_geometry "$window")"
  echo "$size: window ${width}x$height at ($x, $y), frame left $left right $right top $top bottom $bottom"

  # The largest whole scale whose frame fits, worked out here from openbox's frame.
  scale=1
  while (((scale + 1) * 640 + left + right <= screen_width &&
    (scale + 1) * 480 + top + bottom <= screen_height)); do
    scale=$((scale + 1))
  done
  ((scale == ${size_and_scale#*:})) || fail "$size: the frame $left/$right/$top/$bottom allows scale $scale"
  ((width == 640 * scale && height == 480 * scale)) ||
    fail "$size: the window is ${width}x$height, not scale $scale"
  frame_left=$((x - left)) frame_top=$((y - top))
  frame_right=$((screen_width - (x + width + right))) frame_bottom=$((screen_height - (y + height + bottom)))
  ((frame_left >= 0 && frame_top >= 0 && frame_right >= 0 && frame_bottom >= 0)) ||
    fail "$size: the frame runs off the screen (margins $frame_left $frame_right $frame_top $frame_bottom)"
  ((frame_left - frame_right <= 1 && frame_right - frame_left <= 1 &&
    frame_top - frame_bottom <= 1 && frame_bottom - frame_top <= 1)) ||
    fail "$size: not centred (margins left $frame_left right $frame_right top $frame_top bottom $frame_bottom)"
  echo "ok: $size: scale $scale, frame on the screen and centred"
  stop_process "$program_pid"
done
echo "window fit: both screens as expected"
