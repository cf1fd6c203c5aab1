#!/usr/bin/env bash
# The countdown read where cells are coarse, at 80 x 25: the Linux console's type (TERM=linux,
# half blocks) and a terminal without UTF-8 (LANG=C, plain cells). The real program in a private
# tmux server, driven by send-keys; ten seconds of a one-minute run, each picture the red of the
# screen as capture-pane gives it with its colours; the rightmost five columns of red, the units
# digit, must differ in at least 15 % of their ink, pairwise (tests/e2e/cell_digits.py); ESC, exit
# code 2.
# Usage: terminal_coarse_e2e.sh <vestrel-quadrin binary> [work directory]
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

program=$(realpath "$1")
work=${2:-$(mktemp -d)}
here=$(dirname "$(realpath "$0")")
rm -rf "$work"
mkdir -p "$work"
begin_checks "the readout on coarse cells"

need_tools tmux python3

columns=80 lines=25 digit_columns=5

# Red on the screen, dark or light, in front or behind, below the heading.
red_shown() { grep -Eq $'\e\\[([0-9;]*;)?(31|91|41|101)(;[0-9;]*)?m' <<<"$(tmux_colours | sed -n '10,$p')"; }

# read_units NAME VARIABLE=VALUE...: the program in a session of its own with that environment.
read_units() {
  local target=$1
  shift
  rm -f "$work/$target.exit"
  tmux_start "$target" "$columns" "$lines" "bash --norc --noprofile"
  tmux_ send-keys -t "$target" "env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_CTYPE \
SDL_AUDIODRIVER=none $* $program; echo \$? > $work/$target.exit" Enter
  # The title's key wait shows its "PRESS A KEY" in red.
  wait_for "$target: the title's key wait" red_shown || return 0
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

  # Each picture taken once it has stood still for a moment (an update may reach the terminal
  # in more than one write).
  local pictures=() last="" previous="" now deadline=$((SECONDS + 40))
  while ((SECONDS < deadline)); do
    now=$(tmux_colours | sed -n '10,$p')
    if [[ $now == "$previous" && $now != "$last" ]]; then
      pictures+=("$work/$target-${#pictures[@]}.txt")
      printf '%s\n' "$now" >"${pictures[-1]}"
      last=$now
      ((${#pictures[@]} < 10)) || break
    fi
    previous=$now
    sleep 0.05
  done
  if ((${#pictures[@]} < 10)); then
    fail "$target: only ${#pictures[@]} pictures of the readout in 40 s"
  elif ! python3 "$here/cell_digits.py" --red --rightmost "$digit_columns" "${pictures[@]}"; then
    fail "$target: the units digit's pictures are too close to tell apart"
  else
    pass "$target: ten pictures of the units digit, told apart"
  fi
  tmux_ send-keys -t "$target" Escape
  wait_for "$target: the program to end" test -s "$work/$target.exit" || return 0
  expect_equal "$target: the exit code of ESC" "$(cat "$work/$target.exit")" 2
}

read_units linux_console TERM=linux LANG=C.UTF-8
read_units no_utf8 LANG=C
