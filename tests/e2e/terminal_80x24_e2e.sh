#!/usr/bin/env bash
# The whole use in a pane of 80 x 23, what tmux leaves under its status line in a terminal of
# 80 x 24, the size most terminals open at: the real program in a private tmux server with no
# display, driven by send-keys and read back with capture-pane. The title in
# braille cells, its words in the terminal's characters; the prompt with the time warning, every
# line where the console puts it, the closing line on row 21, and all of it still in a pane of
# 80 x 20; a one-minute run whose units digit, read from ten seconds of the terminal's cells,
# shows ten pictures that differ in at least 15 % of their ink; the countdown's words while
# counting, stopped and in the second run, in 80 x 23 and 80 x 24, and no blank of an ink's
# colour among the strokes; ESC, exit code 2. A pane one line shorter than 80 x 20 shows the
# size needed.
# Usage: terminal_80x24_e2e.sh <vestrel-quadrin binary> [work directory]
set -euo pipefail
export LC_ALL=C.UTF-8 # cells are cut by characters, not bytes
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
begin_checks "terminal in a pane of 80 x 23" "${2:-}"

need_tools tmux python3

columns=80 lines=23
# The picture takes 64 x 23 cells from column 8, 10 x 480 / 23 of its pixels a cell. The cells
# wholly inside the units digit's place (x 386 to 412) are its columns 39 and 40; the readout
# (y 290 to 360) meets its rows 13 to 17.
units_column=$((8 + 39)) units_width=2 readout_row=13 readout_rows=5

cells() { tmux_screen | sed -n "$(($1 + 1))p" | cut -c"$(($2 + 1))-$(($2 + $3))"; }
row_has() { [[ $(cells "$1" "$2" "${#3}") == "$3" ]]; }

tmux_start vq "$columns" "$lines" "bash --norc --noprofile"
tmux_ send-keys -t vq "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=none $program; \
echo \$? > $work/exit; clear" Enter

# The title in braille cells (U+2800 to U+28FF); two seconds on, it adds its red "PRESS A KEY"
# and waits for a key.
use_driver tmux
title_shown() { shows_stage title && pane_shows_braille; }
title_waits() { shows_stage title-waits && pane_shows_braille; }
wait_for "the title screen in braille on light cyan" title_shown
tmux_screen >"$work/title.txt"
wait_for "the title's key wait" title_waits

# The screens' words in the terminal's characters, where and in the colour the program draws
# them, over a picture of 64 x 23 cells from column 8; SGR colours: 91 light red, 34 blue, 31
# red, 95 light magenta, 92 light green, 94 light blue, 36 cyan, 32 green. A blank among the
# strokes has the picture's background (106 light cyan, 107 white), never an ink's colour.
picture_in 8 0 64 "$lines"
pane_checks=()
title_words
expect_pane "the title screen's words" "${pane_checks[@]}" --ink-blanks 106 8 71
tmux_ send-keys -t vq x

# The prompt, rows and columns 0-based; the text screen's first 23 rows fill the pane.
wait_for "the minutes question" row_has 1 35 "MINUTES: "
tmux_ send-keys -t vq 1 Enter
wait_for "the flashing question" row_has 4 25 "Enable flashing clock ticks? "
tmux_ send-keys -t vq n
wait_for "the warning question" row_has 6 29 "Enable time warning? "
tmux_ send-keys -t vq y
wait_for "the warning's minutes" pane_has "At how many minutes? "
tmux_ send-keys -t vq 1 Enter
wait_for "the closing line" pane_has "PRESS A KEY TO BEGIN"
tmux_screen >"$work/prompt.txt"
expect_cells() { expect_equal "row $1, column $2" "$(cells "$1" "$2" "${#3}")" "$3"; }
expect_cells 1 35 "MINUTES: 1"
expect_cells 4 25 "Enable flashing clock ticks? n"
expect_cells 6 29 "Enable time warning? y"
expect_cells 7 29 "At how many minutes? 1"
expect_cells 20 29 "PRESS A KEY TO BEGIN"
if [[ $(tmux_screen | grep -c '[^ ]') == 5 ]]; then
  pass "the prompt's five lines and nothing else"
else
  fail "lines other than the prompt's: $(tmux_screen | grep -n '[^ ]')"
fi
expect_equal "the cursor shown after it was hidden" "$(tmux_pane '#{cursor_flag}')" 0

# In 20 lines the view follows the cursor on row 21: rows 2 to 21, the whole prompt.
tmux_ resize-window -t vq -x "$columns" -y 20
wait_for "the closing line in 20 lines" row_has 19 29 "PRESS A KEY TO BEGIN"
expect_cells 0 35 "MINUTES: 1"
expect_cells 6 29 "At how many minutes? 1"
tmux_ resize-window -t vq -x "$columns" -y "$lines"
wait_for "the closing line in $lines lines" row_has 20 29 "PRESS A KEY TO BEGIN"

# The countdown screen on white (107), the readout in light red (91) braille.
tmux_ send-keys -t vq Space
wait_for "the countdown screen" pane_shows_sgr 107
readout_in_red() {
  tmux_colours | sed -n "$((readout_row + 1)),$((readout_row + readout_rows))p" |
    grep -q $'\e\\[91m'
}
wait_for "the readout in light red" readout_in_red
# countdown_words RUN PROMPT FG: the countdown screen's words with that run number and prompt.
countdown_words() {
  pane_checks=()
  word_check "Vestrel Quadrin" 95 320 24 centred
  word_check "Press ESC to exit" 92 320 72 centred
  word_check "$2" "$3" 190 111 left
  word_check "$1" 32 316 451 centred
}
countdown_words 001 "Press a key to stop timer" 94
expect_pane "the countdown's words while counting" "${pane_checks[@]}" --ink-blanks 107 8 71

# Ten seconds of the units digit.
units() {
  local line
  tmux_screen | sed -n "$((readout_row + 1)),$((readout_row + readout_rows))p" |
    while IFS= read -r line; do printf '%s\n' "${line:units_column:units_width}"; done
}
take_pictures 10 40 "$work/units" units
pictures=("${e2e_pictures[@]}")
tmux_screen >"$work/countdown.txt"
if ((${#pictures[@]} < 10)); then
  fail "only ${#pictures[@]} pictures of the units digit in 40 s"
elif ! python3 "$here/cell_digits.py" "${pictures[@]}"; then
  fail "the units digit's pictures are too close to tell apart"
else
  pass "ten pictures of the units digit, told apart"
fi

# A key stops the run, another starts the second; each prompt and run number stands only while
# it is drawn. Then the same in 80 x 24.
tmux_ send-keys -t vq s
countdown_words 001 "Press a key to reset timer" 36
expect_pane "the countdown's words once stopped" "${pane_checks[@]}" --gone "stop timer"
tmux_ send-keys -t vq r
countdown_words 002 "Press a key to stop timer" 94
expect_pane "the words of the second run" "${pane_checks[@]}" --gone "reset timer" --gone 001 \
  --ink-blanks 107 8 71
tmux_ resize-window -t vq -x "$columns" -y 24
picture_in 8 0 64 24
countdown_words 002 "Press a key to stop timer" 94
expect_pane "the countdown's words in 80 x 24" "${pane_checks[@]}" --ink-blanks 107 8 71
wait_for "the readout in light red in 80 x 24" readout_in_red
tmux_ resize-window -t vq -x "$columns" -y "$lines"

# One line short of 80 x 20, the pane shows the size needed, and the screen again once it has it.
tmux_ resize-window -t vq -x "$columns" -y 19
wait_for "the too-small message" pane_has "Needed: 80 x 20"
tmux_ resize-window -t vq -x "$columns" -y "$lines"
wait_for "the countdown screen again" pane_shows_sgr 107

tmux_ send-keys -t vq Escape
expect_pane_exit 2 "ESC"
