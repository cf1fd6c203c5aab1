#!/usr/bin/env bash
# The real program on GNOME's compositor: mutter nested on an Xvfb screen (mutter draws its
# Wayland desktop into one X window, which fills the screen), a session bus and a Wayland socket
# of fresh names in a runtime directory of its own, the program with no DISPLAY. Keys go through
# xdotool into mutter's X window, which hands them to the focused Wayland window; screens are read
# from the X screen and compared with the scripted world's. The whole use, Alt+Enter both ways
# (the window between with the title bar of libdecor's cairo plugin), ESC with exit code 2, no
# OpenGL library loaded, then the window's close button, Alt+Enter with the pointer outside the
# window, and the same without a decoration plugin; mutter's log must stay free of warnings from
# each start of the program on.
# Skipped (exit code 77) only where Xvfb or mutter cannot start.
#   mutter_e2e.sh <vestrel-quadrin> <sdl_window_check> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$1
screen_check=$2
screen_size=1920x1080
screen_wait_s=10
begin_checks "mutter end-to-end" "$3"

need_x_tools mutter dbus-daemon xdotool import
start_xvfb "$work" "$screen_size" || skip "Xvfb cannot run here: $(tail -1 "$work/xvfb.log")"

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A bus daemon of the script's own, not dbus-run-session: the daemon and mutter are then both
# this shell's children, stopped at the exit.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
  >"$work/dbus.log" 2>&1 &
stop_at_exit process $!
bus_listens() { [[ -S $XDG_RUNTIME_DIR/bus ]]; }
wait_until "$e2e_patience_s" bus_listens || give_up "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus

socket=wayland-vq-mutter-$$-$RANDOM
MUTTER_DEBUG_DUMMY_MODE_SPECS=$screen_size mutter --nested --wayland --no-x11 \
  --wayland-display="$socket" >"$work/mutter.log" 2>&1 &
mutter_pid=$!
stop_at_exit process "$mutter_pid"
mutter_listens() { [[ -S $XDG_RUNTIME_DIR/$socket ]] || e2e_pid_gone "$mutter_pid"; }
wait_until "$e2e_patience_s" mutter_listens
[[ -S $XDG_RUNTIME_DIR/$socket ]] || skip "mutter cannot run here: $(tail -1 "$work/mutter.log")"
# mutter names its window by _NET_WM_NAME alone, which xdotool's search does not read.
mutter_window_id() { xwininfo -root -children 2>/dev/null | awk '$2 == "\"mutter\":" { print $1 }'; }
mutter_window_shows() { [[ -n $(mutter_window_id) ]]; }
wait_until "$e2e_patience_s" mutter_window_shows || give_up "mutter's window did not show"
mutter_window=$(mutter_window_id)
# With no X window manager the focus is given by hand; mutter's window fills the screen.
xdotool windowfocus --sync "$mutter_window" 2>/dev/null || true

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
# As in the Weston test: what SDL's Wayland libraries keep until the exit is not the program's.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

program_pid='' log_mark=0
start_program() {
  log_mark=$(wc -l <"$work/mutter.log")
  env -u DISPLAY WAYLAND_DISPLAY="$socket" "$program" "$@" >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
}
# The cairo plugin's title bar of a focused window, at least the width of the picture at scale 1
# and 20 pixels high.
title_bar_colour=080706
title_bar_pixels=$((640 * 20))
shows_title_bar() { x_shows "$title_bar_colour:$title_bar_pixels"; }
# What mutter said about the program since it started.
mutter_warnings() { tail -n +"$((log_mark + 1))" "$work/mutter.log" | grep -E 'WARNING|CRITICAL' || true; }
expect_quiet_mutter() {
  local said
  said=$(mutter_warnings)
  if [[ -z $said ]]; then pass "$1: mutter warned of nothing"; else fail "$1: mutter warned: $said"; fi
}

# A window mapped under a pointer that does not move is not always told that the pointer entered
# it (mutter nested, now and then under load), and mutter's own arrow then stays over the picture.
# Once the title shows, the pointer moves over the window, as a person's would: it is then the
# program's, and hidden. SDL moves it back after each change of full-screen only where the window
# has it.
title_colours=55FFFF:150000
pointer_over_title() {
  wait_until "$screen_wait_s" x_shows "$title_colours" || give_up "$1: no picture"
  xdotool mousemove 900 500 mousemove 960 540
}

# A whole use: title, prompt, Alt+Enter to a window and back twice, the count, a stop and a reset, ESC.
start_program
pointer_over_title "the first start"
expect_screen title_complete
# The pictures go through shared memory: SDL must not have loaded OpenGL for the window.
if grep -E 'libEGL|libGL|libLLVM|_dri\.so' "/proc/$program_pid/maps" >"$work/gl.txt"; then
  fail "OpenGL libraries mapped: $(awk '{print $NF}' "$work/gl.txt" | sort -u | tr '\n' ' ')"
else
  pass "no EGL, Mesa or LLVM mapped"
fi
keys space 1 Return n n
expect_screen prompt
# Twice: the cursor shown again after a second full-screen is what once crashed SDL's driver.
for round in 1 2; do
  keys alt+Return
  if wait_until "$screen_wait_s" shows_title_bar; then
    pass "Alt+Enter ($round): a window with a title bar"
  else
    fail "Alt+Enter ($round): no window with a title bar"
  fi
  keys alt+Return
  expect_screen prompt
done
keys space
expect_screen counting
# The readout moves on, drawn again into the buffer the compositor was shown.
expect_screen counting "$e2e_seen_ms"
keys x x
expect_screen again
keys Escape
expect_exit 2 "ESC on the countdown screen"
expect_quiet_mutter "full-screen"

# --window, closed by its title bar's close button: the right end of the bar, half its height in.
# With the audio drivers SDL has (PipeWire's library among them) and no sound server to find,
# nothing but the program's own words may reach standard error: none, here.
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
start_program --window
wait_until "$screen_wait_s" shows_title_bar || give_up "--window: no title bar"
pass "--window: a window with a title bar"
# "right top" of the title bar's pixels on the screen.
bar_right='' bar_top=''
title_bar_found() {
  local box
  import -window root "$work/window.png" 2>/dev/null || return 1
  box=$(convert "$work/window.png" -fill black +opaque "#$title_bar_colour" \
    -fill white -opaque "#$title_bar_colour" -trim -format '%[fx:page.x+w] %[fx:page.y]' info: \
    2>/dev/null) || return 1
  read -r bar_right bar_top <<<"$box"
  [[ $bar_right =~ ^[0-9]+$ && $bar_top =~ ^[0-9]+$ ]] && ((bar_right > title_bar_pixels / 20))
}
wait_until "$screen_wait_s" title_bar_found || give_up "--window: the title bar was not found"
close_button_inset=16
title_bar_half=12
xdotool mousemove "$((bar_right - close_button_inset))" "$((bar_top + title_bar_half))" click 1
expect_exit 2 "the window's close button"
expect_quiet_mutter "a window"
if [[ -s $work/program.log ]]; then
  fail "no sound server: standard error holds $(head -3 "$work/program.log")"
else
  pass "no sound server: nothing on standard error"
fi

# Alt+Enter from --window with the pointer outside the window, over what becomes the black bars
# beside the full-screen picture, which then comes under the pointer without a move: the screen must
# show the picture on black, no cursor and nothing left of one. Mutter nested left the cursor's last
# pixels there in about one change in three, until the window drew over them again; so a few rounds.
start_program --window
xdotool mousemove 30 30
wait_until "$screen_wait_s" shows_title_bar || give_up "--window, the pointer outside: no title bar"
for round in 1 2 3 4 5 6; do
  keys alt+Return
  if ! "$screen_check" screen title_complete "$screen_wait_s" "$work"; then
    fail "the pointer outside, Alt+Enter ($round): not the picture on black alone"
    break
  fi
  keys alt+Return
  if ! wait_until "$screen_wait_s" shows_title_bar; then
    fail "the pointer outside, Alt+Enter ($round): no window again"
    break
  fi
  ((round < 6)) || pass "the pointer outside: six changes to full-screen showed no cursor"
done
kill -TERM "$program_pid"
expect_exit 143 "the pointer outside, SIGTERM"
expect_quiet_mutter "the pointer outside"

# Without a decoration plugin no surface of libdecor's own stands beside the window's, and a commit
# of SDL's with no buffer of ours would be an invalid window geometry: full-screen, a window and
# full-screen again, then --window; SIGTERM ends each.
mkdir -p "$work/no-plugins"
export LIBDECOR_PLUGIN_DIR=$work/no-plugins
start_program
pointer_over_title "full-screen without a plugin"
expect_screen title_complete
keys alt+Return alt+Return
expect_screen title_complete
kill -TERM "$program_pid"
expect_exit 143 "full-screen without a plugin, SIGTERM"
expect_quiet_mutter "full-screen without a plugin"
start_program --window
wait_until "$screen_wait_s" x_shows "$title_colours" || give_up "--window without a plugin: no picture"
kill -TERM "$program_pid"
expect_exit 143 "a window without a plugin, SIGTERM"
expect_quiet_mutter "a window without a plugin"
