#!/usr/bin/env bash
# Faults of the machine around the real program in a terminal with no display (a private tmux
# server): at each stage of a use, SIGTERM, the terminal made too small and large again, and the
# terminal hung up; and standard output closed or a pipe. Each must end the program promptly with
# its exit code and the terminal as it was, or leave it running as before.
#   faults_terminal.sh <vestrel-quadrin binary> [work directory]
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

program=$(realpath "$1")
begin_checks "terminal faults" "${2:-}"
need_tools tmux

columns=100 lines=31
descriptor_limit= # prlimit --nofile for the next start, when set
tmux_conf+=$'\nset -g remain-on-exit on'

shows() { pane_has "$1"; }
ended() { [[ -s $work/exit ]]; }
use_driver tmux

# Starts the program in a fresh terminal; the shell around it ignores SIGHUP so that it can write
# down the exit code once the terminal is gone, and keeps the terminal open after the program
# (a dead pane would show tmux's own cursor state, not the one the program left). Each start has a
# tmux server of its own: one still shutting down never meets the next.
start() {
  tmux_end
  rm -f "$work"/{before,after,exit,stderr}
  tmux_start vq "$columns" "$lines" "bash --norc --noprofile -c 'stty -g > $work/before; trap \"\" HUP; \
     ulimit -c 0; SDL_AUDIODRIVER=none ASAN_OPTIONS=detect_leaks=0 \
     ${descriptor_limit:+prlimit --nofile=$descriptor_limit} $program 2>$work/stderr; \
     echo \$? > $work/exit; stty -g > $work/after; exec cat >/dev/null'"
}

program_pid() { pgrep -P "$(tmux_pane '#{pane_pid}')" | head -1; }

# What the stage shows once the terminal is large enough again (a run timed up, its reset prompt).
stage_shown() { if [[ $stage == timed-up ]]; then shows_stage stopped; else shows_stage "$stage"; fi; }

# tmux reads the program's last output in its own time, so the pane's state is waited for.
restored() {
  [[ -s $work/after ]] && [[ $(tmux_pane '#{alternate_on} #{cursor_flag}') == "0 1" ]]
}
expect_terminal_restored() {
  wait_for "$stage: the terminal's state after the end" restored || return 1
  cmp -s "$work/before" "$work/after" || { fail "$stage: terminal modes changed"; return 1; }
  pass "$stage: the terminal is as it was"
}

stages=(title title-waits minutes question begin counting stopped timed-up)

for stage in "${stages[@]}"; do
  reach "$stage" || continue
  kill -TERM "$(program_pid)"
  if expect_pane_exit 143 "$stage: SIGTERM"; then expect_terminal_restored || true; fi
done

for stage in "${stages[@]}"; do
  reach "$stage" || continue
  tmux_ resize-window -t vq -x 40 -y 12
  too_small_or_ended() { ended || shows "too small"; }
  wait_until "$e2e_patience_s" too_small_or_ended || true
  if ended; then
    fail "$stage: the program ended when the terminal became too small"
    continue
  fi
  if shows "too small"; then
    pass "$stage: a too small terminal says so"
  else
    fail "$stage: a too small terminal does not say so: $(tmux_screen | tr -s ' \n' ' ')"
  fi
  tmux_ resize-window -t vq -x "$columns" -y "$lines"
  wait_for "$stage: the stage to show again at full size" stage_shown && pass "$stage: too small, then large again"
  kill -TERM "$(program_pid)"
  if expect_pane_exit 143 "$stage: SIGTERM after resizing"; then expect_terminal_restored || true; fi
done

for stage in "${stages[@]}"; do
  reach "$stage" || continue
  pid=$(program_pid)
  tmux_ kill-pane -t vq
  if ! wait_gone "$e2e_patience_s" "$pid"; then
    fail "$stage: the program still runs $e2e_patience_s s after its terminal hung up"
    kill -KILL "$pid"
  else
    pass "$stage: the program ends when its terminal hangs up"
  fi
done

# Every other signal whose default action ends a process ends the program by that signal, the
# terminal put back first: the faults too when sent with kill, which do not come back by
# themselves as a fault of the program's own would.
for signal in USR1 USR2 ALRM VTALRM PROF XCPU XFSZ PWR SYS TRAP STKFLT IO PIPE QUIT ABRT \
  RTMIN RTMIN+5 RTMAX SEGV BUS FPE ILL; do
  reach counting || continue
  kill -s "$signal" "$(program_pid)"
  if expect_pane_exit $((128 + $(kill -l "$signal"))) "$stage: SIG$signal"; then
    expect_terminal_restored || true
  fi
done

# A terminal that stops taking output (Scroll Lock on the Linux console; here the pane's output
# stopped as a START/STOP key would) holds the program in its next write. SIGTERM then ends it at
# once, with the terminal's modes put back, though the bytes that would restore the screen cannot
# be written.
flow() {
  python3 -c 'import os, sys, termios
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
termios.tcflow(fd, termios.TCOOFF if sys.argv[2] == "off" else termios.TCOON)' "$(tmux_pane '#{pane_tty}')" "$1"
}
writing() { [[ $(cut -d' ' -f1,2 "/proc/$1/syscall" 2>/dev/null) == "1 0x1" ]]; }
stage=counting
if reach counting; then
  pid=$(program_pid)
  flow off
  if wait_for "$stage: the program to block in a write" writing "$pid"; then
    pass "counting: the program waits in a write to the stopped terminal"
    kill -TERM "$pid"
    if expect_pane_exit 143 "$stage: SIGTERM while blocked in a write"; then
      if cmp -s "$work/before" "$work/after"; then
        pass "counting: the terminal's modes are as they were"
      else
        fail "counting: terminal modes changed"
      fi
    fi
  fi
  flow on
fi

# An answer to the program's query for the terminal's graphics that comes late (a slow link) is
# no key: typed at the title's wait and again in the minutes entry, it neither leaves the title
# nor shows in the entry.
# shellcheck disable=SC2046 # the bytes go as separate words
late_answer() { tmux_ send-keys -t vq -H $(printf '\e_Gi=31;OK\e\\\e[?62;4c' | od -An -tx1); }
stage=title-waits
if reach title-waits; then
  expect_no_keys "$stage: late answers to the query are dropped at the title and in the entry" \
    late_answer || true
  kill -TERM "$(program_pid)"
  expect_pane_exit 143 "$stage: SIGTERM" || true
fi

# With as few descriptors allowed as leave none for the program's pipes, it still waits for its
# keys without spinning, and still ends at a signal.
descriptor_limit=4
stage=title-waits
if reach title-waits; then
  pid=$(program_pid)
  expect_idle "$pid" "4 descriptors allowed, at the title"
  kill -TERM "$pid"
  expect_pane_exit 143 "$stage: SIGTERM with 4 descriptors allowed" || true
fi
descriptor_limit=

# While the terminal is too small, the program still ends at a signal.
for stage in counting minutes; do
  reach "$stage" || continue
  tmux_ resize-window -t vq -x 40 -y 12
  wait_for "$stage: the size needed" shows "too small" || continue
  kill -TERM "$(program_pid)"
  expect_pane_exit 143 "$stage: SIGTERM while the terminal is too small" || true
done

# Standard output closed, or a pipe: no terminal to show in and no display, so the graphics
# library's message and exit code 255, at once.
for output in closed pipe; do
  stage="standard output $output"
  rm -f "$work/exit" "$work/stderr"
  start_s=$(date +%s)
  if [[ $output == closed ]]; then
    (env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 timeout 20 "$program" \
      >&- 2>"$work/stderr" </dev/null; echo $? >"$work/exit") || true
  else
    (env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 timeout 20 "$program" \
      2>"$work/stderr" </dev/null | true; echo "${PIPESTATUS[0]}" >"$work/exit") || true
  fi
  code=$(cat "$work/exit")
  if [[ $code == 255 ]] && grep -q "BGI Error" "$work/stderr" && (($(date +%s) - start_s < 10)); then
    pass "$stage: exit code 255 with the message \"$(grep -m1 "BGI Error" "$work/stderr")\""
  else
    fail "$stage: exit code $code, message '$(tail -1 "$work/stderr")'"
  fi
done
