#!/usr/bin/env bash
# A picture of the program as a person sees it in a terminal with cells only: the program runs
# in a private tmux server of the given size with no display, is driven by send-keys to a few
# seconds into a 25-minute run, and an xterm (DejaVu Sans Mono) on a private Xvfb shows that tmux
# session while the screenshot is taken. Needs xterm, xvfb, tmux and imagemagick.
# Usage: tools/terminal-screenshot.sh <vestrel-quadrin binary> <out.png> [columns lines]
set -euo pipefail

program=$(realpath "$1")
out=$2
columns=${3:-80} lines=${4:-24}
font_size=14

work=$(mktemp -d)
socket="vq-shot-$$"
xvfb_pid=""
tmux_() { tmux -L "$socket" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

screen() { tmux_ capture-pane -p -N -t vq; }
wait_for() {
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $*" >&2
  screen >&2
  exit 1
}
shows() { screen | grep -qF "$1"; }
shows_sgr() { tmux_ capture-pane -p -e -t vq | grep -q $'\e\\['"$1"'m'; }

printf 'set -g default-terminal tmux-256color\nset -g status off\n' >"$work/tmux.conf"
env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 \
  tmux -L "$socket" -f "$work/tmux.conf" new-session -d -x "$columns" -y "$lines" -s vq \
  "env SDL_AUDIODRIVER=none $program"
wait_for shows_sgr 106
sleep 2.5 # the title waits two seconds before it takes a key
tmux_ send-keys -t vq x
wait_for shows "MINUTES: "
tmux_ send-keys -t vq 25 Enter n n
wait_for shows "PRESS A KEY TO BEGIN"
tmux_ send-keys -t vq Space
wait_for shows_sgr 107
sleep 3

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -u "$display_fd" display_number
export DISPLAY=":$display_number"
LANG=C.UTF-8 xterm -tn xterm-256color -fa 'DejaVu Sans Mono' -fs "$font_size" -geometry "${columns}x${lines}+0+0" \
  -bw 0 -b 0 -xrm 'XTerm*scrollBar: false' -e tmux -L "$socket" attach -t vq &
window=""
for _ in $(seq 100); do
  window=$(xdotool search --class xterm 2>/dev/null | head -n 1) && [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "no xterm window" >&2; exit 1; }
sleep 2 # tmux draws the session into the new client
import -window "$window" "$out"
echo "wrote $out"
