#!/usr/bin/env bash
# The window's picture at the scales a screen gives it, the ways the program draws on X11: scaled
# by the X server (Render); on a server without Render, scaled by the program into the window's
# own framebuffer; on an 8-bit screen of colour cells, scaled by the program into the cells it
# takes from the screen's colormap; and SDL's own way, an OpenGL renderer, when SDL_FRAMEBUFFER_ACCELERATION
# asks for it. Full-screen on Xvfb screens with openbox, the title, the text prompt
# and a counting run must be the scripted world's pictures, pixel for pixel, then ESC ends it with
# exit code 2. Skipped (exit code 77) only where Xvfb cannot run.
#   window_scales.sh <vestrel-quadrin> <sdl_window_check> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$1
screen_check=$2
begin_checks "window scales" "$3"

need_x_tools openbox xdotool xprop

export SDL_AUDIODRIVER=dummy
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/sdl_window_lsan.supp"

# Mesa's software OpenGL keeps allocations made from the code it generates, which the leak check
# can neither name nor suppress: it is off for that one case.
mesa_leaks="LSAN_OPTIONS=detect_leaks=0"
# screen size, what it shows (the scale and the bars), Xvfb's options, the program's environment
cases=(
  "1920x1440|scale 3, no bars||"
  "1000x700|scale 1, bars of odd widths||"
  "1920x1080|without Render: scale 2 in the window's framebuffer|-extension RENDER|"
  "1024x768x8|an 8-bit PseudoColor screen: scale 1 in the screen's colour cells||"
  "1280x1024|scale 2 through SDL's OpenGL renderer||SDL_FRAMEBUFFER_ACCELERATION=opengl $mesa_leaks"
)
for case in "${cases[@]}"; do
  IFS='|' read -r size what options environment <<<"$case"
  name="$size, $what"
  stop_all
  # shellcheck disable=SC2086 # the options are words
  start_x_screen "$size" $options

  # shellcheck disable=SC2086 # the environment is words
  env $environment "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
  window=$(program_window "$program_pid") || give_up "$name: no window appeared"
  activate_window "$window" || give_up "$name: the window never had the focus"
  expect_screen title "" "$name"
  keys space 1 Return n n
  expect_screen prompt "" "$name"
  keys space
  expect_screen counting "" "$name"
  keys Escape
  expect_exit 2 "$name: ESC on the countdown screen"
done
