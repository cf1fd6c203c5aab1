#!/usr/bin/env bash
# The real program with its calendar clock set back while a run counts and while a cue sounds,
# in a window (Xvfb with openbox, keys by xdotool) or in a terminal (a private tmux server). The
# clock it reads is moved by tests/clock_shim.cpp, preloaded; the machine's own clock is never
# touched. The checks, made from outside (screen grabs, pane captures, SDL's disk audio), are
# tests/clock_set_check.cpp's. Skipped (77) only where Xvfb cannot run.
#   clock_set_e2e.sh window|terminal <vestrel-quadrin> <clock_set_check> <clock shim> <work dir>
set -euo pipefail
where=$1
program=$(realpath "$2")
check=$(realpath "$3")
shim=$(realpath "$4")
work=$5
step_s=3
chime_ms=275 # the time-up chime of a 0-minute run: 165 ms and 110 ms
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Waits up to 20 s for a condition, since a sanitizer build starts slowly.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for $what"
  return 1
}

# The shim and a sanitizer runtime may come in either order; what D-Bus keeps until exit in a
# window is not ours to report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
export CLOCK_SHIM_STEP_MS=$((-step_s * 1000))
export SDL_AUDIODRIVER=disk
unset SDL_DISKAUDIODELAY # the disk driver keeps real time only without a delay of its own

helpers=()
program_pid=
cleanup() {
  if [[ -n $program_pid ]]; then kill -KILL "$program_pid" 2>/dev/null || true; fi
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -n ${socket:-} ]] && tmux -L "$socket" kill-server 2>/dev/null
  wait 2>/dev/null
  return 0
}
trap cleanup EXIT

# Each way of showing the program gives: start <recording>, enter_minutes <n> (the prompt
# answered, flashing and warning off), start_run, escape, readout (the check of the count) and
# ended_with <exit code>.
if [[ $where == window ]]; then
  command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  helpers+=($!)
  for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "${helpers[0]}" 2>/dev/null || break
    sleep 0.1
  done
  [[ -s $work/display ]] || { echo "SKIPPED: Xvfb cannot run here"; exit 77; }
  DISPLAY=":$(head -1 "$work/display")"
  export DISPLAY
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  helpers+=($!)
  wait_for "openbox" eval "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"

  start() { # <recording>
    SDL_DISKAUDIOFILE=$1 LD_PRELOAD=$shim "$program" >"$work/program.log" 2>&1 &
    program_pid=$!
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vestrel Quadrin$' | head -1)
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    sleep 3 # the title takes a key after two seconds
  }
  keys() { xdotool key --delay 150 "$@"; }
  enter_minutes() { keys space "$1" Return n n; }
  start_run() { sleep 0.5; keys space; }
  escape() { keys Escape; }
  readout() { "$check" readout "$program_pid" "$step_s" x11; }
  ended_with() { # <code>
    local code=0
    wait_for "the program to end" eval "! kill -0 $program_pid 2>/dev/null"
    wait "$program_pid" || code=$?
    program_pid=
    [[ $code == "$1" ]] || fail "exit code $code, not $1"
  }
else
  command -v tmux >/dev/null || { echo "tmux is missing (tools/deps/test.txt lists it)"; exit 1; }
  socket="vq-clock-$$"
  tmux_() { tmux -L "$socket" "$@"; }
  # Large enough that one second's readout never looks like the next one's in half blocks.
  env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 \
    tmux -L "$socket" -f /dev/null new-session -d -x 200 -y 70 -s vq "bash --norc --noprofile"
  tmux_ set -g status off

  start() { # <recording>
    rm -f "$work/exit"
    tmux_ send-keys -t vq "env -u DISPLAY -u WAYLAND_DISPLAY SDL_DISKAUDIOFILE=$1 \
LD_PRELOAD=$shim $program 2>$work/program.log; echo \$? > $work/exit" Enter
    wait_for "the program" program_running
    sleep 3
  }
  program_running() { program_pid=$(pgrep -P "$(tmux_ display -p -t vq '#{pane_pid}')"); }
  keys() {
    local key
    for key in "$@"; do
      tmux_ send-keys -t vq "$key"
      sleep 0.15
    done
  }
  enter_minutes() { keys Space "$1" Enter n n; }
  start_run() { sleep 0.5; keys Space; }
  escape() { keys Escape; }
  readout() { "$check" readout "$program_pid" "$step_s" tmux "$socket" vq; }
  ended_with() { # <code>
    wait_for "the program to end" test -s "$work/exit"
    program_pid=
    [[ $(cat "$work/exit") == "$1" ]] || fail "exit code $(cat "$work/exit"), not $1"
  }
fi

# While counting: the clock set back with and without the system's word of it.
start "$work/counting.raw"
enter_minutes 5
start_run
sleep 1
readout || fail "the readout after the clock was set back"
escape
ended_with 2

# While the time-up chime of a 0-minute run sounds.
start "$work/chime.raw"
enter_minutes 0
"$check" cue "$program_pid" "$work/chime.raw" "$chime_ms" >"$work/cue.log" 2>&1 &
cue_check=$!
start_run
wait "$cue_check" || fail "the chime's length with the clock set back while it sounded"
cat "$work/cue.log"
escape
ended_with 2

if ((failures > 0)); then
  echo "$failures checks failed"
  for log in "$work"/*.log; do
    [[ -s $log ]] && { echo "--- $log"; tail -20 "$log"; }
  done
  exit 1
fi
echo "clock set in the $where: all checks passed"
