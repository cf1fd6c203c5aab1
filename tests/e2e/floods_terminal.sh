#!/usr/bin/env bash
# Floods in a terminal with no display (a private tmux server): a thousand keys typed ahead while
# a run counts, then ESC or Ctrl-C; a terminal's answers that come long, late or in pieces, and a
# mouse report another program left on, at the title and in the minutes entry; a library that
# writes a megabyte to standard error, then an abort, and less before other signals; five
# descriptors allowed; a small stack.
#   floods_terminal.sh <vestrel-quadrin binary> <stderr_flood_shim.so> [work directory]
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

program=$(realpath "$1")
shim=$(realpath "$2")
begin_checks "terminal floods" "${3:-}"
need_tools tmux

columns=100 lines=31
tmux_conf+=$'\nset -g remain-on-exit on'
limits=''    # what the shell in the pane sets before the start (ulimit, prlimit)
settings=''  # variables for the program

shows() { pane_has "$1"; }
ended() { [[ -s $work/exit ]]; }
use_driver tmux
title_waits() { shows_stage title-waits; }

# A fresh program in a fresh terminal, its standard error on the terminal; the shell writes down
# its exit code and keeps the pane open after it.
start() {
  tmux_end
  rm -f "$work"/{exit,report}
  tmux_start vq "$columns" "$lines" "bash --norc --noprofile -c 'ulimit -c 0; $limits \
     env SDL_AUDIODRIVER=none ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 $settings \
     $program; echo \$? > $work/exit; exec cat >/dev/null'"
}

program_pid() { pgrep -P "$(tmux_pane '#{pane_pid}')" | head -1; }

# A thousand keys typed ahead while a run counts: at most fifteen wait, each a stop or a reset
# with its click of 100 ms, so the key that ends the program is answered within 3.5 s (2.5 s
# here at -O0 with the sanitizers, on 2 cores kept busy too; keys queued without end took 150 s).
# ESC is refused, as any key, while the buffer is full, and so is typed again until it is taken;
# Ctrl-C has a place of its own beyond the full buffer.
thousand_keys=$(printf 'x%.0s' {1..1000})
for ending in ESC Ctrl-C; do
  reach counting || continue
  start_ms=$(e2e_now_ms)
  tmux_ send-keys -t vq -l "$thousand_keys"
  if [[ $ending == ESC ]]; then
    press_escape() {
      ended && return 0
      tmux_ send-keys -t vq Escape
      wait_until 1 ended
    }
    wait_until 10 press_escape || true
    want=2
  else
    tmux_ send-keys -t vq C-c
    wait_until 10 ended || true
    want=130
  fi
  took_ms=$(($(e2e_now_ms) - start_ms))
  if ! ended; then
    fail "1,000 keys typed ahead, then $ending: the program still runs after ${took_ms} ms"
    kill -TERM "$(program_pid)" 2>/dev/null || true
  elif ((took_ms <= 3500)); then
    pass "1,000 keys typed ahead, then $ending: answered within ${took_ms} ms"
  else
    fail "1,000 keys typed ahead, then $ending: answered only after ${took_ms} ms"
  fi
  expect_pane_exit "$want" "1,000 keys typed ahead, then $ending" || true
done

# A terminal's answers are no keys: a device-attributes answer of 40 bytes, one cut in two 60 ms
# apart, a long string answer, and a mouse report in X10's raw bytes, at the title's key wait
# (which they must not end) and in the minutes entry (where they must not show).
send_bytes() {
  # shellcheck disable=SC2046 # the bytes go as separate words
  tmux_ send-keys -t vq -H $(printf '%b' "$1" | od -An -tx1)
}
answers() {
  send_bytes '\e[?65;1;2;3;4;6;9;15;16;17;18;21;22;28;29c'
  send_bytes '\e[?62;1;2;'
  sleep 0.06
  send_bytes '4;6;9;15;22c'
  send_bytes "\\eP1+r$(printf '%0600d' 0)\\e\\\\"
  send_bytes '\e[M #%'
}
start
if wait_for "the title's key wait" title_waits; then
  expect_no_keys "long, late, cut answers and a mouse report are no keys at the title and in the entry" \
    answers || true
  kill -TERM "$(program_pid)"
  expect_pane_exit 143 "SIGTERM after the answers" || true
fi

# A library writing a megabyte to standard error while the terminal shows the program: no write
# fails, none waits long; an abort then puts the terminal back and shows what was kept (the first
# 64 KB: 65 writes of ten lines and a part of the 66th) and the count of what was not.
settings="LD_PRELOAD=$shim STDERR_FLOOD_REPORT=$work/report"
start
settings=''
if wait_for "the title's key wait" title_waits && wait_for "the flood's end" test -s "$work/report"; then
  read -r _ writes _ failed _ slowest_ms <"$work/report"
  if [[ $writes == 1000 && $failed == 0 ]]; then
    pass "standard error held: $writes writes of 1,000 bytes, none failed, the slowest ${slowest_ms} ms"
  else
    fail "standard error held: $failed of $writes writes failed"
  fi
  if pane_shows_graphics; then pass "the title still shows after the flood"; else fail "the flood reached the screen"; fi
  kill -ABRT "$(program_pid)"
  expect_pane_exit 134 "SIGABRT after the flood" || true
  dropped_line="($((1000000 - 65536)) more bytes of standard error were dropped)"
  told() { pane_has "$dropped_line" && pane_has "write 0066 line 05"; }
  if wait_until "$e2e_patience_s" told; then
    pass "after the abort the pane shows what was kept and \"$dropped_line\""
  else
    fail "after the abort the pane shows: $(tmux_screen | grep . | tail -3 | tr -s ' .')"
  fi
fi

# What was held is written out at the other endings by a signal too, after the terminal's
# restore: ten writes, all kept.
for signal in QUIT USR1 TERM; do
  settings="LD_PRELOAD=$shim STDERR_FLOOD_REPORT=$work/report STDERR_FLOOD_BYTES=10000"
  start
  settings=''
  wait_for "the title's key wait" title_waits || continue
  wait_for "the flood's end" test -s "$work/report" || continue
  kill -s "$signal" "$(program_pid)"
  expect_pane_exit $((128 + $(kill -l "$signal"))) "SIG$signal after ten writes to standard error" || continue
  all_told() { pane_has "write 0010 line 10" && ! pane_has "were dropped"; }
  if wait_until "$e2e_patience_s" all_told; then
    pass "SIG$signal: the pane shows the ten writes held"
  else
    fail "SIG$signal: the pane shows: $(tmux_screen | grep . | tail -3 | tr -s ' .')"
  fi
done

# Five descriptors allowed run as four and six do: the title, and the program ends at a signal.
for descriptors in 4 5 6; do
  limits="prlimit --nofile=$descriptors"
  start
  if wait_for "the title with $descriptors descriptors allowed" title_waits; then
    pass "$descriptors descriptors allowed: the title shows"
    kill -TERM "$(program_pid)"
    expect_pane_exit 143 "SIGTERM with $descriptors descriptors allowed" || true
  fi
done

# A stack limit below what the program needs: raised where the hard limit allows, else a plain
# message before the terminal is taken.
limits="ulimit -S -s 64;"
start
if wait_for "the title under a soft stack limit of 64 KB" title_waits; then
  pass "a soft stack limit of 64 KB is raised: the title shows"
  kill -TERM "$(program_pid)"
  expect_pane_exit 143 "SIGTERM under a raised stack limit" || true
fi
limits="ulimit -s 64;"
start
if expect_pane_exit 1 "a hard stack limit of 64 KB"; then
  if shows "the stack limit is 64 KB"; then
    pass "a hard stack limit of 64 KB is told: $(tmux_screen | grep -m1 'stack limit')"
  else
    fail "a hard stack limit of 64 KB: no message, the pane shows $(tmux_screen | grep . | head -2)"
  fi
fi
limits=''
