#!/usr/bin/env bash
# `--window` under a tiling window manager: i3 on an Xvfb screen gives the window its tile, not the
# size the program asks for, and never reports a frame (_NET_FRAME_EXTENTS). The title screen must
# show laid out for the tile: the picture at the largest whole scale that fits the window's real
# size, centred in it, within 0.7 s of the start (taken from outside by picture_watch, which reads
# a few pixels every 5 ms), and SIGTERM ends the program with 143. Skipped (exit code 77) only
# where Xvfb cannot run.
#   i3_window_e2e.sh <vestrel-quadrin> <picture_watch> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$1 picture_watch=$2
begin_checks "i3 window" "$3"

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
start_laid_out "i3's tile"
if [[ $laid_out_window != 640x480* && $laid_out_window != 1280x960* ]]; then
  pass "i3 gave the window a size of its own ($laid_out_window)"
else
  fail "the window kept the size it asked for ($laid_out_window): not a test of a tile"
fi
kill -TERM "$program_pid"
expect_exit 143 "SIGTERM"
