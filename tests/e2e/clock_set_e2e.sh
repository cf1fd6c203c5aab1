#!/usr/bin/env bash
# The real program with its calendar clock set back while a run counts and while a cue sounds,
# in a window (Xvfb with openbox, keys by xdotool) or in a terminal (a private tmux server). The
# clock it reads is moved by tests/e2e/clock_shim.cpp, preloaded; the machine's own clock is never
# touched. The checks, made from outside (screen grabs, pane captures, SDL's disk audio), are
# tests/e2e/clock_set_check.cpp's. Skipped (77) only where Xvfb cannot run.
#   clock_set_e2e.sh window|terminal <vestrel-quadrin> <clock_set_check> <clock shim> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
where=$1
program=$(realpath "$2")
check=$(realpath "$3")
shim=$(realpath "$4")
step_s=3
chime_ms=275 # the time-up chime of a 0-minute run: 165 ms and 110 ms
begin_checks "clock set in the $where" "$5"

# The shim and a sanitizer runtime may come in either order; what D-Bus keeps until exit in a
# window is not ours to report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
export CLOCK_SHIM_STEP_MS=$((-step_s * 1000))
export SDL_AUDIODRIVER=disk
unset SDL_DISKAUDIODELAY # the disk driver keeps real time only without a delay of its own

program_pid=
# Each way of showing the program gives: start <recording> (to the title's key wait; the
# program's messages go to a log beside the recording, so the second start keeps the first's),
# enter_minutes <n> (the prompt answered, flashing and warning off), start_run (once the closing
# line shows, early in a second, so that a 0-minute run mostly times up at once; the cue check
# brings round one that does not), escape, readout (the check of the count) and ended_with <exit
# code>; the stages are known by the driver's (use_driver).
if [[ $where == window ]]; then
  command -v Xvfb >/dev/null || skip "Xvfb is not installed"
  start_x_screen 1280x1024

  use_driver x

  start() { # <recording>
    SDL_DISKAUDIOFILE=$1 LD_PRELOAD=$shim "$program" >"${1%.raw}.log" 2>&1 &
    program_pid=$!
    stop_at_exit process "$program_pid"
    local window
    if window=$(program_window "$program_pid"); then activate_window "$window" || true; fi
    wait_for "the title's key wait" shows_stage title-waits
  }
  readout() { "$check" readout "$program_pid" "$step_s" x11; }
  ended_with() { expect_exit "$1" "the program"; }
else
  need_tools tmux
  # tmux's own terminal type, not the one the other terminal tests give.
  tmux_conf='set -g status off'
  # Large enough that one second's readout never looks like the next one's in half blocks.
  tmux_start vq 200 70 "bash --norc --noprofile"

  start() { # <recording>
    rm -f "$work/exit"
    tmux_ send-keys -t vq "env -u DISPLAY -u WAYLAND_DISPLAY SDL_DISKAUDIOFILE=$1 \
CLOCK_SHIM_STEP_MS=$CLOCK_SHIM_STEP_MS LD_PRELOAD=$shim $program 2>${1%.raw}.log; \
echo \$? > $work/exit" Enter
    wait_for "the program" program_running
    wait_for "the title's key wait" shows_stage title-waits
  }
  use_driver tmux
  program_running() { program_pid=$(pgrep -P "$(tmux_pane '#{pane_pid}')"); }
  readout() { "$check" readout "$program_pid" "$step_s" tmux "$e2e_socket" vq; }
  ended_with() {
    program_pid=
    expect_pane_exit "$1" "the program"
  }
fi
enter_minutes() { press space "$1" Return n n; }
start_run() {
  wait_for "the closing line" shows_stage begin
  next_second
  press space
}
escape() { press Escape; }

# While counting: the clock set back with and without the system's word of it.
start "$work/counting.raw"
enter_minutes 5
start_run
wait_for "the count" shows_stage counting
if readout; then
  pass "the readout after the clock was set back"
else
  fail "the readout after the clock was set back"
fi
escape
ended_with 2

# While the time-up chime of a 0-minute run sounds.
start "$work/chime.raw"
enter_minutes 0
"$check" cue "$program_pid" "$work/chime.raw" "$chime_ms" >"$work/cue.log" 2>&1 &
cue_check=$!
stop_at_exit process "$cue_check"
start_run
if wait "$cue_check"; then
  pass "the chime's length with the clock set back while it sounded"
else
  fail "the chime's length with the clock set back while it sounded"
  if [[ $where == terminal ]]; then tmux_screen >"$work/screen.log"; fi
fi
cat "$work/cue.log"
escape
ended_with 2

# The clock set forward past the end of a 1-minute run: the run times up at its next look at the
# clock, with the chime, instead of counting on below zero; long before its minute is over.
sounded() { [[ -s $1 ]] && [[ -n $(tr -d '\0' <"$1" | head -c 1) ]]; }
CLOCK_SHIM_STEP_MS=120000 start "$work/past_the_end.raw"
enter_minutes 1
start_run
wait_for "the count" shows_stage counting
kill -USR1 "$program_pid"
if wait_until 20 sounded "$work/past_the_end.raw"; then
  pass "the clock set past the end of the run: the chime sounded"
else
  fail "no chime within 20 s of the clock set past the end of a 1-minute run"
fi
escape
ended_with 2

# The clock set back by more than the year ahead that the program arms its clock watch for, with
# the system's word of it: the program waits as before, it does not spin.
CLOCK_SHIM_STEP_MS=$((-400 * 86400 * 1000)) start "$work/far_back.raw"
kill -USR2 "$program_pid"
expect_idle "$program_pid" "the clock set back 400 days"
kill -TERM "$program_pid"
ended_with 143
