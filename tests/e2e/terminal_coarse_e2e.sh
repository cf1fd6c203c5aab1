#!/usr/bin/env bash
# The screens read where cells are coarse, at 80 x 25: the Linux console's type (TERM=linux,
# half blocks, eight colours) and a terminal without UTF-8 (LANG=C, plain cells). The real
# program in a private tmux server, driven by send-keys. The title's and the countdown's words in
# the terminal's characters, where and in the colour the program draws them; fifteen seconds of
# a one-minute run, each picture the red of the screen as capture-pane gives it with its colours:
# the readout's left edge never moves, and over ten of them the rightmost five columns of red,
# the units digit, differ in at least 15 % of their ink, pairwise (tests/e2e/cell_digits.py); ESC,
# exit code 2. Then plain cells in panes of 80 x 20 to 80 x 23 with the flashing square: each of
# the square's rows shows it in turn, and the readout's red never reaches them.
# Usage: terminal_coarse_e2e.sh <vestrel-quadrin binary> [work directory]
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
begin_checks "the readout on coarse cells" "${2:-}"

need_tools tmux python3

columns=80 lines=25 digit_columns=5

# The pane below the heading, with its colours; whether red shows there, dark or light, in front
# or behind.
below_the_heading() { tmux_colours | sed -n '10,$p'; }
red_shown() { grep -Eq $'\e\\[([0-9;]*;)?(31|91|41|101)(;[0-9;]*)?m' <<<"$(below_the_heading)"; }

# read_units NAME VARIABLE=VALUE...: the program in a session of its own with that environment.
read_units() {
  local target=$1
  shift
  rm -f "$work/$target.exit"
  tmux_start "$target" "$columns" "$lines" "bash --norc --noprofile"
  tmux_ send-keys -t "$target" "env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_CTYPE \
SDL_AUDIODRIVER=none $* $program; echo \$? > $work/$target.exit" Enter
  # The title's key wait shows its "PRESS A KEY" in red. The words' SGR colours as for
  # tests/e2e/terminal_80x24_e2e.sh; the picture takes 64 x 25 cells from column 8.
  wait_for "$target: the title's key wait" red_shown || return 0
  picture_in 8 0 64 "$lines"
  pane_checks=()
  title_words
  expect_pane "$target: the title screen's words" "${pane_checks[@]}"
  tmux_ send-keys -t "$target" x
  wait_for "$target: the minutes question" pane_has "MINUTES: " || return 0
  tmux_ send-keys -t "$target" 1 Enter
  wait_for "$target: the flashing question" pane_has "Enable flashing clock ticks? " || return 0
  tmux_ send-keys -t "$target" n
  wait_for "$target: the warning question" pane_has "Enable time warning? " || return 0
  tmux_ send-keys -t "$target" n
  wait_for "$target: the closing line" pane_has "PRESS A KEY TO BEGIN" || return 0
  tmux_ send-keys -t "$target" Space
  wait_for "$target: the readout in red" red_shown || return 0
  pane_checks=()
  word_check "Vestrel Quadrin" 95 320 24 centred
  word_check "Press ESC to exit" 92 320 72 centred
  word_check "Press a key to stop timer" 94 190 111 left
  word_check 001 32 316 451 centred
  expect_pane "$target: the countdown's words" "${pane_checks[@]}" "${blank_checks[@]}"

  take_pictures 15 60 "$work/$target" below_the_heading
  local pictures=("${e2e_pictures[@]}")
  if ((${#pictures[@]} < 15)); then
    fail "$target: only ${#pictures[@]} pictures of the readout in 60 s"
  else
    if ! python3 "$here/cell_digits.py" --red --rightmost "$digit_columns" "${pictures[@]:0:10}"; then
      fail "$target: the units digit's pictures are too close to tell apart"
    else
      pass "$target: ten pictures of the units digit, told apart"
    fi
    if ! python3 "$here/cell_digits.py" --red --same-left "${pictures[@]}"; then
      fail "$target: the readout's left edge moved"
    else
      pass "$target: the readout's left edge stood still for fifteen seconds"
    fi
  fi
  tmux_ send-keys -t "$target" Escape
  expect_pane_exit 2 "$target: ESC" "$work/$target.exit" || return 0
}

# On the console's eight colours the white background falls to grey (47) behind a word's
# spaces; every other blank there would be ink drawn as a blank. Plain cells are all blanks.
blank_checks=(--ink-blanks 47 8 71)
read_units linux_console TERM=linux LANG=C.UTF-8
blank_checks=()
read_units no_utf8 LANG=C

# The flashing square in plain cells, at heights where the readout has little room: the picture
# takes the pane's every line, and the square (y 175 to 275) its rows from 175 x lines / 480.
# Each of them shows the square's colour at one second or another (its pattern may leave a row
# blank for a second), and none ever shows the readout's red left of the square (pane columns 0
# to 31, x below 240 at these sizes), where the readout's first digits stand; the square's own
# colour may be a red.
target=square
tmux_start "$target" "$columns" 20 "bash --norc --noprofile"
tmux_ send-keys -t "$target" "env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_CTYPE \
SDL_AUDIODRIVER=none LANG=C $program; echo \$? > $work/$target.exit" Enter
wait_for "$target: the title's key wait" red_shown
tmux_ send-keys -t "$target" x
wait_for "$target: the minutes question" pane_has "MINUTES: "
tmux_ send-keys -t "$target" 5 Enter
wait_for "$target: the flashing question" pane_has "Enable flashing clock ticks? "
tmux_ send-keys -t "$target" y
wait_for "$target: the warning question" pane_has "Enable time warning? "
tmux_ send-keys -t "$target" n
wait_for "$target: the closing line" pane_has "PRESS A KEY TO BEGIN"
tmux_ send-keys -t "$target" Space
wait_for "$target: the readout in red" red_shown
# square_rows_seen NAME FIRST LAST: of a picture that stood still since the last look (an update
# may reach the terminal in more than one write), adds to NAME.rows the square's rows that show
# and to NAME.red where the readout's red shows among them; whether all of FIRST to LAST have
# shown.
square_rows_seen() {
  local now
  now=$(tmux_colours)
  if [[ $now != "$(cat "$1.last")" ]]; then
    printf '%s\n' "$now" >"$1.last"
    return 1
  fi
  python3 "$here/pane_cells.py" "$1.last" --no-background 101,41 "$2" "$3" 0 31 >>"$1.red" || true
  python3 "$here/pane_cells.py" "$1.last" --rows-showing 107 "$2" "$3" >>"$1.rows"
  (($(sort -u "$1.rows" | wc -l) == $3 - $2 + 1))
}
# The run number's row in a pane of that many lines, once the program has drawn for its size.
number_on() { [[ $(tmux_screen | sed -n "$(($1 + 1))p") == *001* ]]; }
for lines in 20 21 22 23; do
  tmux_ resize-window -t "$target" -x "$columns" -y "$lines"
  first=$((175 * lines / 480)) last=$((275 * lines / 480)) seen=$work/square-$lines
  wait_for "80 x $lines: the screen drawn for it" number_on $((451 * lines / 480))
  : >"$seen.rows"
  : >"$seen.red"
  : >"$seen.last"
  if wait_until "$e2e_patience_s" square_rows_seen "$seen" "$first" "$last"; then
    pass "80 x $lines: the square's rows $first to $last all show"
  else
    fail "80 x $lines: of the square's rows $first to $last only $(sort -u "$seen.rows" |
      paste -sd ' ') showed"
  fi
  if [[ -s $seen.red ]]; then
    fail "80 x $lines: the readout over the square: $(sort -u "$seen.red" | paste -sd ';')"
  else
    pass "80 x $lines: no red of the readout among the square's rows"
  fi
done
tmux_ send-keys -t "$target" Escape
expect_pane_exit 2 "$target: ESC" "$work/$target.exit"
