#!/usr/bin/env bash
# The graphics screens in a terminal's own pixels: Debian's xterm started as a VT340, which draws
# sixel images, with cells of 18 and of 17 pixel rows, then Debian's kitty, which draws kitty
# images, then Debian's Konsole with sixel asked for (--terminal-graphics=sixel), whose cells of
# 17 pixel rows are, as xterm's, no whole number of sixel bands, and as it answers (kitty
# images); each on an Xvfb screen with openbox, the real program inside it with no display of
# its own, so that it takes the terminal; keys typed by xdotool, in kitty the minutes on the
# keypad (which kitty reports in codes of its own). The terminal's pixels must show the scripted
# world's picture for the same keys, at a whole scale, on the title and the countdown screens;
# Ctrl+3 on the countdown screen changes nothing (not in Konsole, which sends ESC for it); ESC
# then ends the program with exit code 2. Skipped (exit code 77) only where Xvfb cannot run.
#   terminal_image_e2e.sh <vestrel-quadrin> <sdl_window_check> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$(realpath "$1")
check=$2
screen_wait_s=$e2e_patience_s
begin_checks "graphics in a terminal" "$3"

need_x_tools openbox xdotool xprop xwininfo xterm kitty konsole dbus-daemon

start_x_screen 1280x1024

# Konsole's settings and profile, in a home of its own: no menu bar, no scroll bar, white on
# black, no margin, 100 x 40 cells of DejaVu Sans Mono at 10 points, 8 x 17 pixels.
konsole_home() {
  local home=$work/konsole-home
  mkdir -p "$home/config" "$home/data/konsole" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  printf '%s\n' '[KonsoleWindow]' 'RememberWindowSize=false' '[MainWindow]' 'MenuBar=Disabled' \
    '[Desktop Entry]' 'DefaultProfile=vq.profile' >"$home/config/konsolerc"
  printf '%s\n' '[General]' 'Name=vq' 'Parent=FALLBACK/' 'TerminalColumns=100' 'TerminalRows=40' \
    'TerminalMargin=0' 'TerminalCenter=false' '[Appearance]' 'ColorScheme=WhiteOnBlack' \
    'Font=DejaVu Sans Mono,10,-1,5,50,0,0,0,0,0' '[Scrolling]' 'ScrollBarPosition=2' \
    >"$home/data/konsole/vq.profile"
  echo "$home"
}

# Konsole wants a session bus: one of the test's own, its child, stopped at the exit (the bus of
# a dbus-run-session outlives it when it is stopped); its address in bus.
start_session_bus() {
  rm -f "$work/bus"
  dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>>"$work/bus.log" &
  stop_at_exit process $!
  wait_until "$e2e_patience_s" test -s "$work/bus" || give_up "no session bus started"
  bus=$(head -1 "$work/bus")
}

# Konsole's toolbars cannot be hidden from its settings: its terminal, made a window of its own
# (Qt's native windows), is the largest of the main window's children.
konsole_terminal() {
  xwininfo -children -id "$1" 2>/dev/null | awk '
    $1 ~ /^0x/ && match($0, / [0-9]+x[0-9]+\+/) {
      split(substr($0, RSTART + 1, RLENGTH - 2), size, "x")
      if (size[1] * size[2] > most) { most = size[1] * size[2]; id = $1 }
    }
    END { if (id == "") exit 1; print id }'
}

# The whole use in one terminal, named xterm, xterm-17, kitty, konsole (sixel asked for) or
# konsole-auto, with no multiplexer whatever the test runs in: 100 x 40 cells of 8 x 18 pixels (8 x 17 in xterm-17, xterm with
# DejaVu Sans Mono at 10 points, and in Konsole), where the picture fits at scale 1 in the 39
# lines images may use.
scenario() {
  local name=$1 title="vq-$1-$$" window options=
  [[ $name == konsole ]] && options=--terminal-graphics=sixel
  rm -f "$work/exit"
  local inner="env -u DISPLAY -u WAYLAND_DISPLAY -u TMUX -u STY SDL_AUDIODRIVER=none LANG=C.UTF-8 '$program' \
    $options 2>'$work/$name-program.log'; echo \$? >'$work/exit'"
  case $name in
    xterm | xterm-17)
      local font=('Spleen 8x16' 12)
      [[ $name == xterm-17 ]] && font=('DejaVu Sans Mono' 10)
      xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' \
        -bg black -fg white -fa "${font[0]}" -fs "${font[1]}" -geometry 100x40 -title "$title" \
        -e sh -c "$inner" >"$work/$name.log" 2>&1 &
      ;;
    kitty)
      kitty --config NONE -o background=black -o foreground=white -o "font_family=Spleen 8x16" \
        -o font_size=12 -o remember_window_size=no -o initial_window_width=100c \
        -o initial_window_height=40c -o window_padding_width=0 -T "$title" \
        sh -c "$inner" >"$work/$name.log" 2>&1 &
      ;;
    konsole | konsole-auto)
      local home
      home=$(konsole_home)
      HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
        XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime QT_USE_NATIVE_WINDOWS=1 \
        DBUS_SESSION_BUS_ADDRESS=$bus konsole --separate --nofork -e sh -c "$inner" \
        >"$work/$name.log" 2>&1 &
      ;;
  esac
  stop_at_exit process $!
  if [[ $name == konsole* ]]; then
    # Konsole names its window after what runs in it.
    window=$(find_window --onlyvisible --class '^konsole$') || give_up "no $name window appeared"
  else
    window=$(find_window --onlyvisible --name "^$title\$") || give_up "no $name window appeared"
  fi
  activate_window "$window" || give_up "$name: the terminal window never took the focus"
  local shown=$window
  if [[ $name == konsole* ]]; then
    shown=$(konsole_terminal "$window") || give_up "konsole: its terminal is no window of its own"
  fi

  # Each screen after the first follows from the keys typed at the one before.
  expect_screen() {
    if "$check" terminal "$1" "$screen_wait_s" "$shown" "$work"; then
      pass "$name: screen $1"
    else
      give_up "$name: screen $1"
    fi
  }
  # keys types into the focused window, the terminal's: a key sent to the window by its id would
  # meet a window that ESC has closed (BadWindow) when its release follows.
  expect_screen title_complete
  if [[ $name == kitty ]]; then
    keys space KP_1 KP_Enter n n space
  else
    keys space 1 Return n n space
  fi
  expect_screen counting
  # xterm sends ESC for Ctrl+3 unless asked to report modified keys, and kitty unless its keyboard
  # protocol is pushed; the program asks each: the run goes on as if nothing was typed, and the
  # two keys after it stop and reset it. Konsole takes neither, and Ctrl+3 would end the program.
  [[ $name == konsole* ]] || keys ctrl+3
  keys x x
  expect_screen again
  keys Escape
  expect_pane_exit 2 "$name: ESC"
}

start_session_bus
scenario xterm
scenario xterm-17
scenario kitty
scenario konsole
scenario konsole-auto
