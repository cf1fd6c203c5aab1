#!/usr/bin/env bash
# The graphics screens in a terminal's own pixels: Debian's xterm started as a VT340, which draws
# sixel images, then Debian's kitty, which draws kitty images, on an Xvfb screen with openbox; the
# real program inside each with no display of its own, so that it takes the terminal; keys typed
# by xdotool. The terminal window's pixels must show the scripted world's picture for the same
# keys, at a whole scale, on the title and the countdown screens; Ctrl+3 on the countdown screen
# changes nothing; ESC then ends the program with exit code 2. Skipped (exit code 77) only where Xvfb cannot run.
#   terminal_image_e2e.sh <vestrel-quadrin> <sdl_window_check> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$(realpath "$1")
check=$2
work=$3
screen_wait_s=$e2e_patience_s
begin_checks "graphics in a terminal"

need_x_tools openbox xdotool xprop xterm kitty
rm -rf "$work"
mkdir -p "$work"

start_x_screen 1280x1024

# The whole use in one terminal, named xterm or kitty, with no multiplexer whatever the test runs
# in: 100 x 40 cells of 8 x 18 pixels, where the picture fits at scale 1 in the 39 lines images
# may use.
scenario() {
  local name=$1 title="vq-$1-$$" window
  rm -f "$work/exit"
  local inner="env -u DISPLAY -u WAYLAND_DISPLAY -u TMUX -u STY SDL_AUDIODRIVER=none LANG=C.UTF-8 '$program' \
    2>'$work/$name-program.log'; echo \$? >'$work/exit'"
  case $name in
    xterm)
      xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' \
        -bg black -fg white -fa 'Spleen 8x16' -fs 12 -geometry 100x40 -title "$title" \
        -e sh -c "$inner" >"$work/$name.log" 2>&1 &
      ;;
    kitty)
      kitty --config NONE -o background=black -o foreground=white -o "font_family=Spleen 8x16" \
        -o font_size=12 -o remember_window_size=no -o initial_window_width=100c \
        -o initial_window_height=40c -o window_padding_width=0 -T "$title" \
        sh -c "$inner" >"$work/$name.log" 2>&1 &
      ;;
  esac
  stop_at_exit process $!
  window=$(find_window --onlyvisible --name "^$title\$") || give_up "no $name window appeared"
  activate_window "$window" || give_up "$name: the terminal window never took the focus"

  # Each screen after the first follows from the keys typed at the one before.
  expect_screen() {
    if "$check" terminal "$1" "$screen_wait_s" "$window" "$work"; then
      pass "$name: screen $1"
    else
      give_up "$name: screen $1"
    fi
  }
  # Typed into the focused window, the terminal's: a key sent to the window by its id would meet
  # a window that ESC has closed (BadWindow) when its release follows.
  keys() { xdotool key --delay 80 "$@"; }

  expect_screen title_complete
  keys space 1 Return n n space
  expect_screen counting
  # xterm sends ESC for Ctrl+3 unless asked to report modified keys, and kitty unless its keyboard
  # protocol is pushed; the program asks each: the run goes on as if nothing was typed, and the
  # two keys after it stop and reset it.
  keys ctrl+3 x x
  expect_screen again
  keys Escape
  wait_until "$e2e_patience_s" test -s "$work/exit"
  if [[ $(cat "$work/exit" 2>/dev/null) == 2 ]]; then
    pass "$name: ESC ends the program with exit code 2"
  else
    fail "$name: exit code $(cat "$work/exit" 2>/dev/null || echo none), expected 2"
  fi
}

scenario xterm
scenario kitty
