#!/usr/bin/env bash
# The end of a run as a person at a desktop meets it, read from outside the program: the window's
# title while counting, when stopped and at time-up; with another window focused at 00:00:00, the
# window's call for attention and a notification, withdrawn by the reset; without a notification
# service, nothing shown and nothing written. Under Xvfb with openbox, on a private session bus
# (dbus-run-session) with Debian's dunst as the notification service. The tests' clock shim moves
# the calendar clock the program reads, so that a one-minute run ends in seconds. Skipped (77)
# only where Xvfb cannot run.
#   end_of_run_e2e.sh <vestrel-quadrin> <clock shim> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
if [[ ${1:-} != --on-bus ]]; then
  need_tools dbus-run-session
  exec dbus-run-session -- "$0" --on-bus "$@"
fi
shift
program=$(realpath "$1")
shim=$(realpath "$2")
title_suffix=' - Vestrel Quadrin'
begin_checks "end of a run at a desktop" "$3"

need_x_tools openbox xdotool xprop xmessage dunst dunstctl

start_x_screen 1280x1024

# dunst with its own defaults, not a user's configuration.
XDG_CONFIG_HOME=$work/config dunst >"$work/dunst.log" 2>&1 &
stop_at_exit process $!
# Asked without starting the bus's own dunst, which would find no display.
notifications_served() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
    grep -q true
}
wait_until "$e2e_patience_s" notifications_served || give_up "dunst did not start"

# Another window to turn to.
xmessage -geometry +0+0 "another window" &
stop_at_exit process $!
other=$(find_window --onlyvisible --name '^xmessage$') || give_up "xmessage showed no window"

# The shim and a sanitizer runtime may come in either order; what D-Bus keeps until exit is not
# ours to report, but the notifier's own allocations are.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/sdl_window_lsan.supp"
export CLOCK_SHIM_STEP_MS=50000 # a one-minute run moved on to its last ten seconds
export SDL_AUDIODRIVER=dummy

window='' program_pid=''
start_program() { # [environment...]
  env "$@" LD_PRELOAD="$shim" "$program" --window >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
  window=$(program_window "$program_pid") || give_up "no window appeared"
  activate_window "$window" || give_up "the window never had the focus"
}

title() { xprop -id "$window" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'; }
title_is() { [[ $(title) == "$1" ]]; }
title_matches() { [[ $(title) =~ $1 ]]; }
expect_title() { # <title>
  wait_until "$e2e_patience_s" title_is "$1" || give_up "the title is \"$(title)\", not \"$1\""
  pass "the title reads \"$1\""
}
counting_title='^00:0[01]:[0-9]{2} - Vestrel Quadrin$'

# The urgency hint: bit 8 of the WM_HINTS flags.
urgent() {
  local flags
  flags=$(xprop -id "$window" -notype -f WM_HINTS 32x ' $0\n' WM_HINTS 2>/dev/null | awk '{print $2}')
  [[ -n $flags ]] && (((flags & 256) != 0))
}
not_urgent() { ! urgent; }

# What dunst shows now, and what it has shown and let go.
displayed() { dunstctl count displayed; }
displayed_is() { [[ $(displayed) == "$1" ]]; }
history_holds() { # <summary> <body>
  dunstctl history | python3 -c 'import json, sys
wanted = (sys.argv[1], sys.argv[2])
seen = [(n["summary"]["data"], n["body"]["data"]) for n in json.load(sys.stdin)["data"][0]]
sys.exit(0 if wanted in seen else 1)' "$1" "$2"
}

start_program
expect_title "Vestrel Quadrin"
keys space 1 Return n n
wait_until "$e2e_patience_s" title_is "Vestrel Quadrin" || give_up "the prompt changed the title"
keys space
wait_until "$e2e_patience_s" title_matches "$counting_title" || give_up "no count in the title: \"$(title)\""
first=$(title)
# shellcheck disable=SC2016 # eval expands it at each try
wait_until "$e2e_patience_s" eval '[[ $(title) != "$first" ]]' || give_up "the title stayed \"$first\""
pass "the title counts: \"$first\", then \"$(title)\""

# A key stops the run: the title keeps the time it stopped at.
keys s
wait_until "$e2e_patience_s" title_matches '^Stopped at 00:0[01]:[0-9]{2} - Vestrel Quadrin$' ||
  give_up "the stop is not in the title: \"$(title)\""
pass "\"$(title)\""
keys r
wait_until "$e2e_patience_s" title_matches "$counting_title" || give_up "the reset did not count again: \"$(title)\""

# Another window has the focus when the time is up.
activate_window "$other" || give_up "xmessage never had the focus"
kill -USR1 "$program_pid"
expect_title "Time is up$title_suffix"
wait_until "$e2e_patience_s" urgent || give_up "the window did not ask for attention"
pass "the window asks for attention"
wait_until "$e2e_patience_s" displayed_is 1 || give_up "dunst shows $(displayed) notifications, not 1"
pass "dunst shows a notification"

# Back to the window: the urgency goes; a key resets the run and withdraws the notification.
activate_window "$window" || give_up "the window never had the focus again"
wait_until "$e2e_patience_s" not_urgent || give_up "the window still asks for attention with the focus"
pass "the call for attention ends with the focus"
keys r
wait_until "$e2e_patience_s" title_matches "$counting_title" || give_up "the reset did not count again: \"$(title)\""
wait_until "$e2e_patience_s" displayed_is 0 || give_up "the notification stayed after the reset"
dunstctl history >"$work/history.log"
history_holds "Time is up" "Run 002 has ended." || give_up "dunst's history lacks the notification"
pass "the notification \"Time is up\", \"Run 002 has ended.\", withdrawn at the reset"
keys Escape
expect_exit 2 "ESC"

# A time-up with the focus elsewhere and no notification service: nothing on the screen, nothing
# written, and the title still tells.
start_program DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
keys space 1 Return n n space
wait_until "$e2e_patience_s" title_matches "$counting_title" || give_up "no count in the title: \"$(title)\""
activate_window "$other" || give_up "xmessage never had the focus"
kill -USR1 "$program_pid"
expect_title "Time is up$title_suffix"
displayed_is 0 || give_up "a notification came without the bus"
activate_window "$window" || give_up "the window never had the focus again"
keys Escape
expect_exit 2 "ESC without a session bus"
[[ ! -s $work/program.log ]] || give_up "the program wrote: $(head -3 "$work/program.log")"
pass "without a session bus, no notification and nothing written"
