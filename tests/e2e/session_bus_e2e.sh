#!/usr/bin/env bash
# The window with a session bus or a notification service that stops answering, read from
# outside the program: the bus stopped (SIGSTOP on its daemon) before the start, and the title
# screen comes all the same; the bus stopped after the start, and ESC at a time-up told by a
# notification ends the program at once; the notification service (dunst) stopped at a time-up
# for longer than a call used to wait, and the notification is still closed once the service
# answers, whether the run was reset meanwhile or the program ends after the answer. Under Xvfb
# with openbox, on private dbus-daemons whose addresses are passed to the program; the tests'
# clock shim brings the run's end near. Skipped (77) only where Xvfb cannot run.
#   session_bus_e2e.sh <vestrel-quadrin> <clock shim> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$(realpath "$1")
shim=$(realpath "$2")
begin_checks "a session bus that stops answering" "$3"

need_x_tools openbox xdotool xprop xmessage dunst dunstctl dbus-daemon dbus-send
work=$(realpath "$work")

start_x_screen 1280x1024

# Private buses with the policy of Debian's session bus, but starting no services of their own: a
# bus left with a call for the notification service would start Debian's dunst on the display.
printf '%s\n' '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"' \
  ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">' \
  '<busconfig>' '  <type>session</type>' "  <listen>unix:dir=$work</listen>" \
  '  <auth>EXTERNAL</auth>' \
  '  <policy context="default">' \
  '    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>' \
  '  </policy>' \
  '</busconfig>' >"$work/bus.conf"
bus_pid='' bus_address=''
start_bus() { # <name>: sets bus_pid and bus_address
  dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/$1.address" \
    2>"$work/$1.log" &
  bus_pid=$!
  stop_at_exit process "$bus_pid"
  wait_until "$e2e_patience_s" test -s "$work/$1.address" || give_up "dbus-daemon did not start"
  bus_address=$(head -1 "$work/$1.address")
}
# A stopped process is stopped once the kernel says so, and goes on once it says that.
state_of() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }
is_stopped() { [[ $(state_of "$1") == T ]]; }
goes_on() { ! is_stopped "$1"; }
halt() {
  kill -STOP "$1"
  wait_until "$e2e_patience_s" is_stopped "$1" || give_up "process $1 did not stop"
}
resume() {
  kill -CONT "$1"
  wait_until "$e2e_patience_s" goes_on "$1" || give_up "process $1 did not go on"
}

# A bus with no notification service, for the bus's own faults; one with dunst, for the service's.
start_bus quiet
quiet_bus_pid=$bus_pid quiet_bus=$bus_address
start_bus served
export DBUS_SESSION_BUS_ADDRESS=$bus_address

# dunst with its own defaults, not a user's configuration.
XDG_CONFIG_HOME=$work/config dunst >"$work/dunst.log" 2>&1 &
dunst_pid=$!
stop_at_exit process "$dunst_pid"
notifications_served() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
    grep -q true
}
wait_until "$e2e_patience_s" notifications_served || give_up "dunst did not start"
displayed() { dunstctl count displayed; }
displayed_is() { [[ $(displayed) == "$1" ]]; }
let_go() { dunstctl count history; }
# Whether dunst shows nothing and has let go of more than it had then.
shown_and_let_go() { (($(let_go) > $1)) && displayed_is 0; }

# Another window to turn to, so that a time-up is told by a notification.
xmessage -geometry +0+0 "another window" &
stop_at_exit process $!
other=$(find_window --onlyvisible --name '^xmessage$') || give_up "xmessage showed no window"

# The shim and a sanitizer runtime may come in either order. A connection left waiting on a
# stopped bus is what these checks make, not a leak to report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
export CLOCK_SHIM_STEP_MS=58000 # a one-minute run moved on to its last two seconds
export SDL_AUDIODRIVER=dummy

# The stages' colours in a window, the picture at scale 1.
use_driver x
x_screen_pixels=250000
window='' program_pid='' title_ms=0
start_program() { # [the session bus's address]: sets title_ms, from the start to the title
  local started_ms
  started_ms=$(e2e_now_ms)
  DBUS_SESSION_BUS_ADDRESS=${1:-$DBUS_SESSION_BUS_ADDRESS} LD_PRELOAD="$shim" "$program" --window \
    >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
  window=$(program_window "$program_pid") || give_up "no window appeared"
  wait_until "$e2e_patience_s" shows_stage title-waits || give_up "the title screen did not show"
  title_ms=$(($(e2e_now_ms) - started_ms))
  activate_window "$window" || give_up "the window never had the focus"
}
title() { xprop -id "$window" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'; }
title_is() { [[ $(title) == "$1" ]]; }
title_matches() { [[ $(title) =~ $1 ]]; }
counting_title='^00:0[01]:[0-9]{2} - Vestrel Quadrin$'
# A one-minute run brought to its end with another window focused, so that the program asks for
# a notification.
time_up_elsewhere() {
  keys space 1 Return n n space
  wait_until "$e2e_patience_s" title_matches "$counting_title" || give_up "no count in the title: \"$(title)\""
  activate_window "$other" || give_up "xmessage never had the focus"
  kill -USR1 "$program_pid"
  wait_until "$e2e_patience_s" title_is "Time is up - Vestrel Quadrin" ||
    give_up "the title is \"$(title)\", not the time-up's"
}
# ESC, once the window has the focus again; the program must be gone within BOUND_S.
escape_within() { # <bound_s> <what>
  activate_window "$window" || give_up "the window never had the focus again"
  keys Escape
  wait_gone "$1" "$program_pid" || give_up "$2: the program still runs $1 s after ESC"
  expect_exit 2 "$2"
}
# Longer than a call for a notification used to wait for its answer (10 s).
service_slower_than_calls() { sleep 12; }

# A start with the bus answering, for the measure of a start on this machine now.
start_program "$quiet_bus"
usual_ms=$title_ms
time_up_elsewhere
escape_within 5 "ESC at a time-up with the bus answering"

# The bus stopped before the start: taken as absent after half a second, the title shows within
# 3 s more than a start with the bus (which a busy machine makes slower).
halt "$quiet_bus_pid"
start_program "$quiet_bus"
if ((title_ms <= usual_ms + 3000)); then
  pass "with the bus stopped, the title screen in $title_ms ms (with the bus: $usual_ms ms)"
else
  fail "with the bus stopped, the title screen took $title_ms ms (with the bus: $usual_ms ms)"
fi
time_up_elsewhere
escape_within 5 "ESC at a time-up with the bus stopped before the start"
[[ ! -s $work/program.log ]] || fail "the program wrote: $(head -3 "$work/program.log")"
resume "$quiet_bus_pid"

# The bus stopped after the start, before the first notification.
start_program "$quiet_bus"
halt "$quiet_bus_pid"
time_up_elsewhere
escape_within 5 "ESC at a time-up with the bus stopped after the start"
resume "$quiet_bus_pid"

# The notification service stopped at the time-up, and the run reset before it answers: once it
# does, the notification it shows is closed.
start_program
before=$(let_go)
halt "$dunst_pid"
time_up_elsewhere
service_slower_than_calls
activate_window "$window" || give_up "the window never had the focus again"
keys r
wait_until "$e2e_patience_s" title_matches "$counting_title" || give_up "the reset did not count again: \"$(title)\""
resume "$dunst_pid"
if wait_until "$e2e_patience_s" shown_and_let_go "$before"; then
  pass "a notification whose id came after the reset is closed"
else
  fail "after a late answer and the reset, dunst shows $(displayed) notifications"
fi
escape_within 5 "ESC after the late answer"

# The same, and the program ends after the late answer: the end closes it.
start_program
before=$(let_go)
halt "$dunst_pid"
time_up_elsewhere
service_slower_than_calls
resume "$dunst_pid"
wait_until "$e2e_patience_s" displayed_is 1 || give_up "dunst shows $(displayed) notifications, not 1"
escape_within 5 "ESC with a notification whose id came late"
if wait_until "$e2e_patience_s" shown_and_let_go "$before"; then
  pass "a notification whose id came late is closed at the end"
else
  fail "after a late answer and the end, dunst shows $(displayed) notifications"
fi
