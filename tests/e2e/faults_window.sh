#!/usr/bin/env bash
# Faults of the machine around the real program in a window (Xvfb with openbox, keys by
# xdotool): the window closed and SIGTERM at each stage of a use; no audio device; the audio
# device lost while running; standard output closed or a pipe; the display lost (the X server
# killed) while counting and while prompting; standard descriptors closed at start; the window
# destroyed by another client; no window manager at all. Each ends the program promptly with its
# exit code (or a message, when the display is gone), or leaves it running as before. Skipped (77)
# only where Xvfb cannot run.
# The display-loss part also meets a window manager that never maps the window.
#   faults_window.sh <vestrel-quadrin binary> <work directory> [display-loss | no-display-loss]
#                    [deaf window manager binary]
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$(realpath "$1")
part=${3:-all}
deaf_window_manager=${4:-}
begin_checks "window faults" "$2"

need_x_tools openbox xdotool xprop

e2e_xvfb_pid='' e2e_openbox_pid='' program_pid=''
stop_display() {
  stop_process "$e2e_openbox_pid"
  stop_process "$e2e_xvfb_pid"
  e2e_openbox_pid='' e2e_xvfb_pid=''
}

# A new X server each time (the display-loss checks kill it), on a display number of its own.
start_display() { start_x_screen 1280x1024; }

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

window=
# start [how the standard descriptors go: file, closed (output), pipe (output), all-closed,
#        output-and-errors-closed]
start() {
  rm -f "$work/exit"
  case ${1:-file} in
    file) "$program" >"$work/stdout" 2>"$work/stderr" &
      program_pid=$! ;;
    closed) "$program" >&- 2>"$work/stderr" &
      program_pid=$! ;;
    all-closed) "$program" <&- >&- 2>&- &
      program_pid=$! ;;
    output-and-errors-closed) "$program" >&- 2>&- &
      program_pid=$! ;;
    pipe)
      mkfifo "$work/fifo" 2>/dev/null || true
      "$program" >"$work/fifo" 2>"$work/stderr" &
      program_pid=$!
      true <"$work/fifo" ;;
  esac
  stop_at_exit process "$program_pid"
  window=$(find_window --onlyvisible --pid "$program_pid") ||
    { fail "$stage: no window appeared"; return 1; }
  activate_window "$window" || { fail "$stage: the window never had the focus"; return 1; }
}

# The stages as the X screen shows them; a program left behind by a check is stopped.
use_driver x
drop_program() {
  kill -KILL "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=''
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
  expect_exit 2 "$stage: closing the window" || true
done

for stage in "${stages[@]}"; do
  reach "$stage" || continue
  kill -TERM "$program_pid"
  expect_exit 143 "$stage: SIGTERM" || true
done

# A whole use with its cues: a run that times up at once (the chime), then three resets, each
# with its click and, as the next 0-minute run times up at once, a chime. Keys wait in the queue
# until a key wait reads them, so ESC, read only once the resets are done, ending the program
# with 2 shows that it went through them all.
whole_use() {
  local attempt
  stage=$1
  for ((attempt = 1; attempt <= e2e_stage_retries; attempt++)); do
    start "${2:-file}" || return 0
    expect_stage title-waits || return 0
    keys x 0 Return y y 0 Return
    expect_stage begin || return 0
    zero_run_times_up && break
    echo "note: $stage: the 0-minute run began too late in its second; starting again"
    drop_program
  done
  ((attempt <= e2e_stage_retries)) ||
    { fail "$stage: no 0-minute run timed up in $e2e_stage_retries tries"; return 0; }
  still_runs "through the time-up chime"
  keys r s r Escape
  expect_exit 2 "$stage: ESC after three resets" || true
}

if [[ $part != display-loss ]]; then
  SDL_AUDIODRIVER=no-such-driver whole_use "no audio device"
  # The disk driver reports its device lost when a write fails, as it always does on /dev/full.
  SDL_DISKAUDIOFILE=/dev/full whole_use "audio device lost"
  whole_use "standard output closed" closed
  whole_use "standard output a pipe with no reader" pipe
fi

# Started with its standard descriptors closed, the program still shows its window, and SIGTERM
# ends it at once: nothing it opens takes the place of a standard descriptor (the display's
# socket taking a library's warnings, the termination pipe filling).
if [[ $part != display-loss ]]; then
  for closed in all-closed output-and-errors-closed; do
    stage="descriptors $closed"
    start "$closed" || continue
    expect_stage title-waits || { drop_program; continue; }
    kill -TERM "$program_pid"
    expect_exit 143 "$stage: SIGTERM" 3 || true
  done
fi

# The window destroyed by another client ends the program as closing it does.
if [[ $part != display-loss ]]; then
  for stage in title-waits counting; do
    reach "$stage" || continue
    xdotool windowclose "$window"
    expect_exit 2 "$stage: the window destroyed by another client" || true
  done
fi

# The X server killed under the program: it must end with a message, not hang.
loss_stages=(counting minutes)
[[ $part == no-display-loss ]] && loss_stages=()
for stage in "${loss_stages[@]}"; do
  reach "$stage" || continue
  stop_display
  expect_exit nonzero "$stage: losing the display" || true
  if [[ -s $work/stderr ]]; then
    pass "$stage: the message: $(grep -v '^$' "$work/stderr" | tail -1)"
  else
    fail "$stage: the display was lost without a message"
  fi
  start_display
done

# A window manager that never maps the window: the program must not wait for it without end. A
# termination signal then ends it at once, not by the default action five seconds later that is
# kept for a program stuck in a library.
window_exists() { grep -q '"Vestrel Quadrin"' <<<"$(xwininfo -root -tree 2>/dev/null)"; }
if [[ $part != no-display-loss && -n $deaf_window_manager ]]; then
  stage="window never mapped"
  stop_display
  start_xvfb "$work" 1280x1024 || skip "Xvfb cannot run here: $(tail -1 "$work/xvfb.log")"
  "$deaf_window_manager" 2>>"$work/openbox.log" &
  e2e_openbox_pid=$!
  stop_at_exit process "$e2e_openbox_pid"
  wait_until "$e2e_patience_s" e2e_wm_running ||
    give_up "the deaf window manager did not start: $(tail -1 "$work/openbox.log")"
  "$program" >"$work/stdout" 2>"$work/stderr" &
  program_pid=$!
  stop_at_exit process "$program_pid"
  if wait_until "$e2e_patience_s" window_exists; then
    kill -TERM "$program_pid"
    expect_exit 143 "$stage: SIGTERM" 3 || true
  else
    fail "$stage: no window was made"
  fi
fi

# No window manager at all: full-screen, the program lays its window over the whole screen
# itself, and the title screen shows whole, its red "PRESS A KEY" at the bottom included.
if [[ $part != display-loss ]]; then
  stage="no window manager"
  stop_display
  start_xvfb "$work" 1280x1024 || skip "Xvfb cannot run here: $(tail -1 "$work/xvfb.log")"
  "$program" >"$work/stdout" 2>"$work/stderr" &
  program_pid=$!
  stop_at_exit process "$program_pid"
  if expect_stage title-waits; then
    pass "$stage: the title screen shows whole"
    kill -TERM "$program_pid"
    expect_exit 143 "$stage: SIGTERM" || true
  else
    drop_program
  fi
fi
