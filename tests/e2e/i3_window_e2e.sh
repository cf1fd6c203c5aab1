#!/usr/bin/env bash
# `--window` under a tiling window manager: i3 on an Xvfb screen gives the window its tile, not the
# size the program asks for, and never reports a frame (_NET_FRAME_EXTENTS). The title screen must
# show laid out for the tile: the picture at the largest whole scale that fits the window's real
# size, centred in it. The time from the start to that picture is printed (the benchmarks time the
# start; a test on a busy machine cannot), and SIGTERM ends the program with 143. Skipped (exit
# code 77) only where Xvfb cannot run.
#   i3_window_e2e.sh <vestrel-quadrin> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$1
begin_checks "i3 window" "$2"

need_x_tools i3 xdotool xwininfo import
start_xvfb "$work" 1920x1080 || skip "Xvfb cannot run here: $(tail -1 "$work/xvfb.log")"
# A configuration of the test's own: i3's default one starts its bar and asks, in a window of
# its own, whether to write a configuration.
cat >"$work/i3.config" <<'EOF'
font pango:monospace 8
EOF
i3 -c "$work/i3.config" >"$work/i3.log" 2>&1 &
stop_at_exit process $!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until "$e2e_patience_s" wm_running || give_up "i3 did not start"

export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0
started_ms=$(e2e_now_ms)
"$program" --window >"$work/program.log" 2>&1 &
program_pid=$!
stop_at_exit process "$program_pid"
window=$(program_window "$program_pid") || give_up "no window appeared"

# "width height": the window's own pixels.
window_size() { xwininfo -id "$window" | awk '/^  Width/ {w = $NF} /^  Height/ {h = $NF} END {print w, h}'; }
# "width height x y" of what is not black in the window.
picture_box() {
  import -window "$window" "$work/window.png" 2>/dev/null &&
    convert "$work/window.png" -fill white +opaque black -trim \
      -format '%w %h %[fx:page.x] %[fx:page.y]\n' info: 2>/dev/null
}
# The title screen's cyan is most of the picture: it is shown once the box is laid out as
# expected for the window's size as it is then.
laid_out() {
  local width height scale=1
  read -r width height <<<"$(window_size)"
  while (((scale + 1) * 640 <= width && (scale + 1) * 480 <= height)); do scale=$((scale + 1)); done
  expected="$((640 * scale)) $((480 * scale)) $(((width - 640 * scale) / 2)) $(((height - 480 * scale) / 2))"
  shown=$(picture_box) || return 1
  window_description="${width}x$height, scale $scale"
  [[ $shown == "$expected" ]]
}
expected='' shown='' window_description=''
if wait_until "$e2e_patience_s" laid_out; then
  pass "the picture fills the tile ($window_description): box $shown"
  echo "shown laid out for the tile $(($(e2e_now_ms) - started_ms)) ms after the start"
else
  fail "the tile is $window_description: the picture's box is '$shown', not '$expected'"
fi
if [[ $window_description != 640x480* && $window_description != 1280x960* ]]; then
  pass "i3 gave the window a size of its own ($window_description)"
else
  fail "the window kept the size it asked for ($window_description): not a test of a tile"
fi
kill -TERM "$program_pid"
expect_exit 143 "SIGTERM"
