#!/usr/bin/env bash
# The real program in a real window: an Xvfb screen with openbox as window manager (without one,
# full-screen is not granted), keys typed by xdotool, sound through SDL's disk audio driver.
# Checks the screens it shows against the scripted world's, the tones it plays, Alt+Enter, and
# the exit code of each way to end. Skipped (exit code 77) only where Xvfb cannot run.
#   sdl_window_e2e.sh <vestrel-quadrin> <sdl_window_check> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$1
screen_check=$2
screen_size=1280x1024
begin_checks "window end-to-end" "$3"

need_x_tools openbox xdotool xprop setxkbmap

start_x_screen "$screen_size"

# Real-time audio into a file; the disk driver's own pace is only real time with no delay set.
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$work/audio.raw"
unset SDL_DISKAUDIODELAY
# Under LeakSanitizer, what D-Bus (SDL's screen saver inhibition) keeps until exit is not ours.
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/sdl_window_lsan.supp"

window='' program_pid=''
start_program() {
  "$program" "$@" >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
  window=$(program_window "$program_pid") || give_up "no window appeared"
  activate_window "$window" || give_up "the window never had the focus"
}

window_size() {
  xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH|HEIGHT/ {printf "%s%s", sep, $2; sep="x"}'
}

window_size_is() {
  local size
  size=$(window_size)
  [[ $1 == is && $size == "$2" ]] || [[ $1 == not && $size != "$2" ]]
}
expect_window_size() {
  wait_until "$e2e_patience_s" window_size_is "$2" "$1" ||
    give_up "window is $(window_size), expected it $2 $1"
  pass "window is $(window_size)"
}

# A whole use: title, prompt, Alt+Enter twice, the count, a stop and a reset, ESC.
start_program
expect_window_size "$screen_size" is
expect_screen title
keys space
# A dead key composes with the next one (the input method's Compose table).
setxkbmap -layout us -variant intl
keys dead_circumflex e
expect_screen composed
setxkbmap -layout us
keys BackSpace 1 Return n n
expect_screen prompt
keys alt+Return
expect_window_size "$screen_size" not
keys alt+Return
expect_window_size "$screen_size" is
expect_screen prompt
keys space
expect_screen counting
keys x
sleep 0.3 # well within the second of silence after which the audio device is closed
keys x
expect_screen again
keys Escape
expect_exit 2 "ESC on the countdown screen"
if "$screen_check" tones "$work/audio.raw"; then pass "tones"; else fail "tones"; fi

# Started in a window, closed by the window manager.
start_program --window
expect_window_size "$screen_size" not
keys alt+F4
expect_exit 2 "closing the window"

# Ctrl-C in line input.
start_program
expect_screen title
keys space ctrl+c
expect_exit 130 "Ctrl-C at the prompt"

# Keys that give the codes of Ctrl-C and ESC without being those keys: Ctrl+2 (0, then 3) ends
# the title and its 3 is a character of the entry, no break; Ctrl+[ is ESC.
start_program
expect_screen title
keys ctrl+2 5 Return n n space
keys ctrl+bracketleft
expect_exit 2 "Ctrl+[ on the countdown screen after Ctrl+2 at the title"

# Signals.
for signal in INT TERM HUP; do
  start_program
  expect_screen title
  kill -"$signal" "$program_pid"
  expect_exit $((128 + $(kill -l "$signal"))) "SIG$signal"
done
