#!/usr/bin/env bash
# A picture of the program as a person sees it in a terminal with cells only: the program runs
# in a private tmux server of the given size with no display, is driven by send-keys to a few
# seconds into a 25-minute run, and an xterm (DejaVu Sans Mono) on a private Xvfb shows that tmux
# session while the screenshot is taken. Needs xterm, xvfb, tmux and imagemagick.
# Usage: tools/terminal-screenshot.sh <vestrel-quadrin binary> <out.png> [columns lines]
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/../tests/e2e/e2e_lib.sh"

program=$(realpath "$1")
out=$2
columns=${3:-80} lines=${4:-24}
font_size=14

work=$(mktemp -d)
trap 'stop_all; rm -rf "$work"' EXIT

shows() { pane_has "$1"; }
# The title adds its red "PRESS A KEY" once it takes a key.
title_waits() { pane_shows_sgr 106 && { pane_shows_sgr 31 || pane_shows_sgr 41; }; }
# reach WHAT CONDITION...: waits until the pane shows it; without it there is no picture to take.
reach() { wait_for "$@" || cannot_go_on "the program did not get to a counting run"; }

tmux_start vq "$columns" "$lines" "env SDL_AUDIODRIVER=none $program" ||
  cannot_go_on "tmux did not start"
reach "the title's key wait" title_waits
tmux_ send-keys -t vq x
reach "the minutes question" shows "MINUTES: "
tmux_ send-keys -t vq 25 Enter n n
reach "the closing line" shows "PRESS A KEY TO BEGIN"
tmux_ send-keys -t vq Space
reach "the countdown screen" pane_shows_sgr 107
sleep 3 # the picture is of a run a few seconds old

start_xvfb "$work" 1600x1000 || cannot_go_on "Xvfb cannot run here: $(tail -1 "$work/xvfb.log")"
LANG=C.UTF-8 xterm -tn xterm-256color -fa 'DejaVu Sans Mono' -fs "$font_size" -geometry "${columns}x${lines}+0+0" \
  -bw 0 -b 0 -xrm 'XTerm*scrollBar: false' -e tmux -L "$e2e_socket" attach -t vq &
stop_at_exit process $!
window=$(find_window --class xterm) || cannot_go_on "no xterm window showed"
attached() { [[ -n $(tmux_ list-clients -t vq 2>/dev/null) ]]; }
wait_for "xterm to attach to the session" attached || cannot_go_on "xterm did not show the session"
sleep 2 # tmux draws the session into the new client
import -window "$window" "$out"
echo "wrote $out"
