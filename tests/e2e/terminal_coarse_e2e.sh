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

need_tools tmux python3

columns=80 lines=25 digit_columns=5
new_tmux_socket coarse
tmux_() { tmux -L "$e2e_socket" "$@"; }
cleanup() { [[ -z ${e2e_socket:-} ]] || end_tmux_server "$e2e_socket"; }
trap cleanup EXIT
printf 'set -g default-terminal tmux-256color\nset -g status off\n' >"$work/tmux.conf"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

target=""
screen() { tmux_ capture-pane -p -N -t "$target"; }
coloured() { tmux_ capture-pane -p -e -N -t "$target"; }
screen_has() { screen | grep -qF "$1"; }
shows_sgr() { coloured | grep -Eq $'\e\\[('"$1"')m'; }
wait_for() {
  local what=$1
  shift
  wait_until "$e2e_patience_s" "$@" && return 0
  fail "$target: timed out waiting for $what"
  screen
  return 1
}
# Red on the screen, dark or light, in front or behind, below the heading.
red_shown() { coloured | sed -n '10,$p' | grep -Eq $'\e\\[([0-9;]*;)?(31|91|41|101)(;[0-9;]*)?m'; }

# read_units NAME VARIABLE=VALUE...: the program in a session of its own with that environment.
read_units() {
  target=$1
  shift
  rm -f "$work/$target.exit"
  tmux_ -f "$work/tmux.conf" new-session -d -x "$columns" -y "$lines" -s "$target" \
    "bash --norc --noprofile"
  tmux_ send-keys -t "$target" "env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_CTYPE \
SDL_AUDIODRIVER=none $* $program; echo \$? > $work/$target.exit" Enter
  # The title's key wait shows its "PRESS A KEY" in red.
  wait_for "the title's key wait" red_shown || return 0
  tmux_ send-keys -t "$target" x
  wait_for "the minutes question" screen_has "MINUTES: " || return 0
  tmux_ send-keys -t "$target" 1 Enter
  wait_for "the flashing question" screen_has "Enable flashing clock ticks? " || return 0
  tmux_ send-keys -t "$target" n
  wait_for "the warning question" screen_has "Enable time warning? " || return 0
  tmux_ send-keys -t "$target" n
  wait_for "the closing line" screen_has "PRESS A KEY TO BEGIN" || return 0
  tmux_ send-keys -t "$target" Space
  wait_for "the readout in red" red_shown || return 0

  # Each picture taken once it has stood still for a moment (an update may reach the terminal
  # in more than one write).
  local pictures=() last="" previous="" now deadline=$((SECONDS + 40))
  while ((SECONDS < deadline)); do
    now=$(coloured | sed -n '10,$p')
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
  fi
  tmux_ send-keys -t "$target" Escape
  wait_for "the program to end" test -s "$work/$target.exit" || return 0
  [[ $(cat "$work/$target.exit") == 2 ]] || fail "$target: exit code $(cat "$work/$target.exit"), not 2"
}

read_units linux_console TERM=linux LANG=C.UTF-8
read_units no_utf8 LANG=C

if ((failures > 0)); then
  echo "$failures checks failed"
  exit 1
fi
echo "the readout on coarse cells: all checks passed"
