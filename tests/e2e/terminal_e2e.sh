#!/usr/bin/env bash
# The real program in a terminal with no display: inside a private tmux server, driven by
# send-keys and read back with capture-pane. Title screen, the prompt's layout and colours, a
# 0-minute run (its chime rings the bell, as there is no audio device), ESC, exit code 2, and
# the terminal as it was before, the pane's title the user's all along; the bell over SSH;
# standard error kept off the screen and shown after; on the way, a terminal too small for a while. Then the other
# ways out, each from a counting run: Ctrl-C, SIGTERM, SIGHUP, and Ctrl-Z with fg before ESC.
# A run that times up while the terminal is too small still chimes and waits for its key: the
# calendar clock it reads is moved on by tests/e2e/clock_shim.cpp, preloaded.
# Usage: terminal_e2e.sh <vestrel-quadrin binary> <clock shim> [work directory]
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

program=$(realpath "$1")
shim=$(realpath "$2")
work=${3:-$(mktemp -d)}
mkdir -p "$work"
rm -f "$work"/{before,after,exit,bells} "$work"/*.{before,middle,after,exit}
begin_checks "terminal end-to-end"

need_tools tmux

# A terminal larger than the text screen, so that centring shows: the 80 x 25 cells start at
# column 10 and row 3 (0-based).
columns=100 lines=31
left=$(((columns - 80) / 2)) top=$(((lines - 25) / 2))

tmux_conf+="
set -g monitor-bell on
set -g bell-action any
set-hook -g alert-bell 'run-shell \"echo bell >> $work/bells\"'"

# expect_same_modes WHAT BEFORE AFTER: the terminal's modes as stty -g wrote them to the files.
expect_same_modes() {
  if cmp -s "$2" "$3"; then pass "$1: as before"; else fail "$1: $(cat "$2") changed to $(cat "$3")"; fi
}
# Row r (0-based) of the screen, from column c for n characters.
cells() { tmux_screen | sed -n "$(($1 + 1))p" | cut -c"$(($2 + 1))-$(($2 + $3))"; }
row_has() { [[ $(cells "$1" "$2" "${#3}") == "$3" ]]; }

target=vq # the tmux session being looked at
tmux_start "$target" "$columns" "$lines" "bash --norc --noprofile"
# The pane's title is the user's: tmux takes an APC string (the kitty graphics query) as one.
tmux_ select-pane -t vq -T "the user's title"
tmux_ send-keys -t vq "stty -g > $work/before; \
env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=none $program; \
echo \$? > $work/exit; stty -g > $work/after; clear" Enter

# The title in braille cells (U+2800 to U+28FF); two seconds on, it adds its red "PRESS A KEY"
# and waits for a key.
use_driver tmux
title_shown() { shows_stage title && pane_shows_braille; }
title_waits() { shows_stage title-waits && pane_shows_braille; }
wait_for "the title screen" title_shown
expect_equal "the program on the alternate screen" "$(tmux_pane '#{alternate_on}')" 1
wait_for "the title's key wait" title_waits
expect_equal "the pane's title while running" "$(tmux_pane '#{pane_title}')" "the user's title"
tmux_ send-keys -t vq x

# Prompt: the minutes entry, with the cursor where the console's stands.
wait_for "the minutes question" row_has $((top + 1)) $((left + 35)) "MINUTES: "
expect_equal "the cursor at the minutes entry (shown, column, row)" \
  "$(tmux_pane '#{cursor_flag} #{cursor_x} #{cursor_y}')" "1 $((left + 44)) $((top + 1))"

# Too small a terminal shows what size is needed; what is typed meanwhile goes on to the program.
tmux_ resize-window -t vq -x 70 -y 20
wait_for "the too-small message" pane_has "Needed: 80 x 20"
tmux_ send-keys -t vq 0 Enter
sleep 1 # a second in which the message must stay, however far the program gets in it
if pane_has "Needed: 80 x 20"; then
  pass "the message stays in a terminal too small"
else
  fail "the message went away in a terminal too small"
fi
tmux_ resize-window -t vq -x "$columns" -y "$lines"
wait_for "the flashing question" row_has $((top + 4)) $((left + 25)) "Enable flashing clock ticks? "
tmux_ send-keys -t vq n
wait_for "the warning question" row_has $((top + 6)) $((left + 29)) "Enable time warning? "
tmux_ send-keys -t vq n
wait_for "the closing line" row_has $((top + 18)) $((left + 29)) "PRESS A KEY TO BEGIN"

expect_cells() { expect_equal "row $1, column $2" "$(cells "$1" "$2" "${#3}")" "$3"; }
expect_cells $((top + 1)) $((left + 35)) "MINUTES: 0"
expect_cells $((top + 4)) $((left + 25)) "Enable flashing clock ticks? n"
expect_cells $((top + 6)) $((left + 29)) "Enable time warning? n"
expect_cells $((top + 18)) $((left + 29)) "PRESS A KEY TO BEGIN"
expect_equal "text left of MINUTES" "$(cells $((top + 1)) 0 $((left + 35)) | tr -d ' ')" ""
expect_equal "text below the closing line" "$(tmux_screen | sed -n "$((top + 20)),\$p" | tr -d ' \n')" ""

# Colours: red question, cyan questions, blinking yellow closing line; hidden cursor.
colours=$(tmux_colours)
shown_in_colour() { # <what> <extended regular expression>
  if grep -Eq "$2" <<<"$colours"; then pass "$1"; else fail "$1: not so"; fi
}
shown_in_colour "MINUTES in red" $'\e\\[31m *MINUTES: '
shown_in_colour "the question in cyan" $'\e\\[36m *Enable flashing clock ticks\\? n'
shown_in_colour "the closing line blinking" $'\e\\[5m(\e\\[[0-9;]*m)* *PRESS A KEY TO BEGIN'
shown_in_colour "the closing line in yellow" $'\e\\[93m *PRESS A KEY TO BEGIN'
expect_equal "the cursor shown after it was hidden" "$(tmux_pane '#{cursor_flag}')" 0

# A 0-minute run: the countdown screen on white (107); the time-up chime rings the bell. The run
# times up at once only if its first pass falls in the second it began in, so it begins early in
# a second.
next_second
tmux_ send-keys -t vq Space
wait_for "the countdown screen" pane_shows_sgr 107
wait_for "the time-up bell" test -s "$work/bells"

tmux_ send-keys -t vq Escape
wait_for "the program to end" test -s "$work/after"
expect_pane_exit 2 "ESC"
expect_same_modes "the terminal's modes after" "$work/before" "$work/after"
expect_equal "on the alternate screen after" "$(tmux_pane '#{alternate_on}')" 0
expect_equal "the cursor shown after" "$(tmux_pane '#{cursor_flag}')" 1
expect_equal "the pane's title after" "$(tmux_pane '#{pane_title}')" "the user's title"

# The other ways out, each in a session of its own, with the program alone on the shell's command
# line so that the shell's job control sees it stop.
# start_counting SESSION MINUTES [VARIABLE=VALUE...]: the program in a session of its own,
# counting a run of MINUTES with the environment given.
start_counting() {
  target=$1
  local minutes=$2
  shift 2
  tmux_start "$target" "$columns" "$lines" "bash --norc --noprofile"
  tmux_ send-keys -t "$target" "stty -g > $work/$target.before" Enter
  wait_for "the shell of $target" test -s "$work/$target.before"
  tmux_ send-keys -t "$target" "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=none $* $program" Enter
  wait_for "the title's key wait" title_waits
  tmux_ send-keys -t "$target" x
  wait_for "the minutes question" row_has $((top + 1)) $((left + 35)) "MINUTES: "
  tmux_ send-keys -t "$target" "$minutes" Enter
  wait_for "the flashing question" row_has $((top + 4)) $((left + 25)) "Enable flashing clock ticks? "
  tmux_ send-keys -t "$target" n
  wait_for "the warning question" row_has $((top + 6)) $((left + 29)) "Enable time warning? "
  tmux_ send-keys -t "$target" n
  wait_for "the closing line" row_has $((top + 18)) $((left + 29)) "PRESS A KEY TO BEGIN"
  tmux_ send-keys -t "$target" Space
  wait_for "the countdown screen" pane_shows_sgr 107
}
program_pid() { pgrep -P "$(tmux_pane '#{pane_pid}')" 2>/dev/null; }
program_gone() { ! program_pid >/dev/null; }
expect_left_as_found() {
  local code=$1
  wait_for "the program in $target to end" program_gone
  tmux_ send-keys -t "$target" "echo \$? > $work/$target.exit; stty -g > $work/$target.after" Enter
  wait_for "the shell of $target" test -s "$work/$target.after"
  expect_pane_exit "$code" "$target" "$work/$target.exit"
  expect_same_modes "$target: the terminal's modes after" "$work/$target.before" "$work/$target.after"
  expect_equal "$target: the alternate screen and the cursor shown after" \
    "$(tmux_pane '#{alternate_on} #{cursor_flag}')" "0 1"
}

# Ctrl+2 (NUL: the PC's 0 and 3) ends the title, and its 3 is the entry's first character, shown
# as the PC shows it, and no break; Ctrl+Left (0 and 115) typed into the entry means nothing;
# Ctrl-C typed there is still the break.
target=second_code
tmux_start "$target" "$columns" "$lines" "bash --norc --noprofile"
tmux_ send-keys -t "$target" "stty -g > $work/$target.before" Enter
wait_for "the shell of $target" test -s "$work/$target.before"
tmux_ send-keys -t "$target" "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=none $program" Enter
wait_for "the title's key wait" title_waits
tmux_ send-keys -t "$target" C-2 C-Left 5
wait_for "the entry of Ctrl+2's second code" pane_has "MINUTES: ♥5"
tmux_ send-keys -t "$target" C-c
expect_left_as_found 130

start_counting ctrl_c 5
tmux_ send-keys -t "$target" C-c
expect_left_as_found 130

start_counting sigterm 5
kill -TERM "$(program_pid)"
expect_left_as_found 143

start_counting sighup 5
kill -HUP "$(program_pid)"
expect_left_as_found 129

# Suspended, the terminal is the shell's as it was; brought back, the program repaints.
start_counting suspend 5
tmux_ send-keys -t "$target" C-z
wait_for "the suspended program's shell" pane_has "Stopped"
expect_equal "suspended: the alternate screen and the cursor shown" \
  "$(tmux_pane '#{alternate_on} #{cursor_flag}')" "0 1"
tmux_ send-keys -t "$target" "stty -g > $work/$target.middle" Enter
wait_for "the shell of $target" test -s "$work/$target.middle"
expect_same_modes "suspended: the terminal's modes" "$work/$target.before" "$work/$target.middle"
tmux_ send-keys -t "$target" "clear; fg" Enter
back_on_its_screen() { [[ $(tmux_pane '#{alternate_on}') == 1 ]] && pane_shows_sgr 107; }
wait_for "the program back on its screen" back_on_its_screen
tmux_ send-keys -t "$target" Escape
expect_left_as_found 2

# Too small across 00:00:00: the clock is moved on to a few seconds before the end of a
# one-minute run while only the size needed shows; the chime rings the bell all the same, and
# once the terminal is large again the reset prompt's key wait takes a key (its click rings
# again). The shim and a sanitizer runtime may be preloaded in either order.
step_s=10 least_left_s=5
start_counting too_small 1 LD_PRELOAD="$shim" CLOCK_SHIM_STEP_MS=$((step_s * 1000)) \
  ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0
counting_since_ms=$(e2e_now_ms)
tmux_ resize-window -t "$target" -x 70 -y 19
wait_for "the too-small message" pane_has "Needed: 80 x 20"
: >"$work/bells"
elapsed_s=$((($(e2e_now_ms) - counting_since_ms) / 1000 + 1))
for ((left_s = 60 - elapsed_s; left_s - step_s >= least_left_s; left_s -= step_s)); do
  kill -USR1 "$(program_pid)"
done
wait_for "the time-up bell while too small" test -s "$work/bells"
if pane_has "Needed: 80 x 20"; then
  pass "the time-up leaves the size needed on a terminal too small"
else
  fail "the time-up drew on a terminal too small"
fi
tmux_ resize-window -t "$target" -x "$columns" -y "$lines"
wait_for "the countdown screen again" pane_shows_sgr 107
: >"$work/bells"
tmux_ send-keys -t "$target" Space
wait_for "the click of the reset" test -s "$work/bells"
tmux_ send-keys -t "$target" Escape
expect_left_as_found 2

# Over SSH the cues ring the terminal's bell as well as sounding on the machine's audio device
# (SDL's disk driver stands in for one): a 0-minute run's chime.
: >"$work/bells"
rm -f "$work/ssh.raw"
start_counting over_ssh 0 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/ssh.raw" \
  SSH_CONNECTION="'192.0.2.1 50000 192.0.2.2 22'"
wait_for "the time-up bell over SSH" test -s "$work/bells"
wait_for "the chime on the audio device" test -s "$work/ssh.raw"
tmux_ send-keys -t "$target" Escape
expect_left_as_found 2

# What reaches the program's standard error while it shows (here written to it from outside, as a
# library would write) stays off its screen, and is shown once the terminal is the shell's again.
start_counting standard_error 5
line="a library's warning"
echo "$line" >"/proc/$(program_pid)/fd/2"
if wait_until 2 pane_has "$line"; then
  fail "standard error reached the program's screen"
else
  pass "standard error kept off the program's screen"
fi
tmux_ send-keys -t "$target" Escape
expect_left_as_found 2
if pane_has "$line"; then
  pass "standard error shown after the end"
else
  fail "standard error was lost: $(tmux_screen | tr -s ' \n' ' ')"
fi
