#!/usr/bin/env bash
# Faults of the machine around the real program in a window (Xvfb with openbox, keys by
# xdotool): the window closed and SIGTERM at each stage of a use; no audio device; the audio
# device lost while running; standard output closed or a pipe; the display lost (the X server
# killed) while counting and while prompting. Each ends the program promptly with its exit code
# (or a message, when the display is gone), or leaves it running as before. Skipped (77) only
# where Xvfb cannot run.
#   faults_window.sh <vestrel-quadrin binary> <work directory> [display-loss | no-display-loss]
set -euo pipefail
program=$(realpath "$1")
work=$2
part=${3:-all}
rm -rf "$work"
mkdir -p "$work"

command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
for tool in openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/deps/test.txt lists it)"; exit 1; }
done

failures=0 checks=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() {
  checks=$((checks + 1))
  echo "ok: $*"
}

xvfb_pid= openbox_pid= program_pid=
stop_display() {
  local pid
  for pid in $openbox_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  openbox_pid= xvfb_pid=
  return 0
}
cleanup() {
  [[ -n $program_pid ]] && kill -KILL "$program_pid" 2>/dev/null
  stop_display
  return 0
}
trap cleanup EXIT

start_display() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -s $work/display ]] || { echo "SKIPPED: Xvfb cannot run here"; exit 77; }
  export DISPLAY=":$(head -1 "$work/display")"
  openbox --sm-disable >>"$work/openbox.log" 2>&1 &
  openbox_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "openbox did not start"
  exit 1
}

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

window=
# start [how standard output goes: file, closed or pipe]
start() {
  rm -f "$work/exit"
  case ${1:-file} in
    file) "$program" >"$work/stdout" 2>"$work/stderr" &
      program_pid=$! ;;
    closed) "$program" >&- 2>"$work/stderr" &
      program_pid=$! ;;
    pipe)
      mkfifo "$work/fifo" 2>/dev/null || true
      "$program" >"$work/fifo" 2>"$work/stderr" &
      program_pid=$!
      true <"$work/fifo" ;;
  esac
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$program_pid" 2>/dev/null | head -1) ||
    true
  [[ -n $window ]] || { fail "$stage: no window appeared"; return 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null || true
}

keys() { xdotool key --delay 80 "$@"; }

# Drives a fresh program to a stage of its use. The waits leave a sanitizer build time to draw.
reach() {
  stage=$1
  start "${2:-file}" || return 1
  sleep 0.5
  [[ $stage == title ]] && return 0
  sleep 2.2
  [[ $stage == title-waits ]] && return 0
  keys x
  sleep 0.5
  [[ $stage == minutes ]] && return 0
  if [[ $stage == timed-up ]]; then keys 0 Return; else keys 1 Return; fi
  sleep 0.5
  [[ $stage == question ]] && return 0
  keys n n
  sleep 0.5
  [[ $stage == begin ]] && return 0
  keys space
  sleep 1.5
  [[ $stage == counting || $stage == timed-up ]] && return 0
  keys x
  sleep 0.5
}

# expect_end CODE WHAT [SECONDS]: CODE "nonzero" takes any failure exit.
expect_end() {
  local want=$1 what=$2 limit=${3:-10} code=0
  for _ in $(seq $((limit * 10))); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    fail "$stage: $what: the program still runs after $limit s"
    kill -KILL "$program_pid"
    program_pid=
    return 1
  fi
  wait "$program_pid" || code=$?
  program_pid=
  if [[ $want == nonzero && $code -ne 0 && $code -lt 128 ]] || [[ $code == "$want" ]]; then
    pass "$stage: $what ends the program with exit code $code"
    return 0
  fi
  fail "$stage: $what: exit code $code, not $want"
  tail -3 "$work/stderr"
  return 1
}

still_runs() {
  if kill -0 "$program_pid" 2>/dev/null; then
    pass "$stage: $1: still running"
  else
    fail "$stage: $1: the program ended"
  fi
}

start_display
stages=(title title-waits minutes question begin counting stopped timed-up)
[[ $part == display-loss ]] && stages=()

for stage in "${stages[@]}"; do
  reach "$stage" || continue
  keys alt+F4
  expect_end 2 "closing the window" || true
done

for stage in "${stages[@]}"; do
  reach "$stage" || continue
  kill -TERM "$program_pid"
  expect_end 143 "SIGTERM" || true
done

# A whole use with every cue: a run that times up at once, its reset, a stopped run, ESC.
whole_use() {
  stage=$1
  start "${2:-file}" || return 0
  sleep 2.7
  keys x 0 Return y y 0 Return
  sleep 0.5
  keys space
  sleep 1.5
  still_runs "through the time-up chime"
  keys r
  sleep 0.5
  keys s
  sleep 0.5
  keys r
  sleep 0.5
  still_runs "through the clicks"
  keys Escape
  expect_end 2 "ESC" || true
}

if [[ $part != display-loss ]]; then
  SDL_AUDIODRIVER=no-such-driver whole_use "no audio device"
  # The disk driver reports its device lost when a write fails, as it always does on /dev/full.
  SDL_DISKAUDIOFILE=/dev/full whole_use "audio device lost"
  whole_use "standard output closed" closed
  whole_use "standard output a pipe with no reader" pipe
fi

# The X server killed under the program: it must end with a message, not hang.
loss_stages=(counting minutes)
[[ $part == no-display-loss ]] && loss_stages=()
for stage in "${loss_stages[@]}"; do
  reach "$stage" || continue
  stop_display
  expect_end nonzero "losing the display" 15 || true
  if [[ -s $work/stderr ]]; then
    pass "$stage: the message: $(grep -v '^$' "$work/stderr" | tail -1)"
  else
    fail "$stage: the display was lost without a message"
  fi
  start_display
done

echo "window faults: $checks checks passed, $failures failed"
((failures == 0))
