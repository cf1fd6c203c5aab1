# Sourced by the end-to-end and fault scripts (and the package check): waits bounded by the
# clock rather than by a count of tries, so that a busy machine only makes them slower, and
# private servers under a name of their own at every start, so that a server still shutting
# down never meets its successor.
# shellcheck shell=bash
# shellcheck disable=SC2034 # e2e_socket and the pids are for the scripts that source this

# Long enough for a sanitizer build on a busy machine with 2 cores; a wait that succeeds ends as
# soon as its condition holds, so only a failure waits this long.
e2e_patience_s=${VQ_TEST_PATIENCE_S:-60}

e2e_now_ms() {
  local now=${EPOCHREALTIME/./}
  echo $((now / 1000))
}

# skip REASON: the test cannot run on this machine; CTest counts exit code 77 as skipped.
skip() {
  echo "SKIPPED: $*"
  exit 77
}

# fail_with_logs REASON: ends the test as failed, with the tail of each log in $work.
# shellcheck disable=SC2154 # work is the work directory of the script that sources this
fail_with_logs() {
  echo "FAILED: $*" >&2
  for log in "$work"/*.log; do
    [[ -s $log ]] && { echo "--- $log" >&2; tail -20 "$log" >&2; }
  done
  exit 1
}

# need_tools TOOL...: fails the test where a tool that tools/deps/test.txt lists is missing.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed (see tools/deps/test.txt)" >&2; exit 1; }
  done
}

# need_x_tools TOOL...: skips the test where there is no Xvfb, and fails it where one of the tools
# it needs beside Xvfb is missing.
need_x_tools() {
  command -v Xvfb >/dev/null || skip "Xvfb is not installed (Debian package xvfb)"
  need_tools "$@"
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds (0) or SECONDS of
# the wall clock have passed (1). COMMAND runs at least once, and once more after the time is up.
wait_until() {
  local limit_s=$1
  shift
  local deadline=$(($(e2e_now_ms) + limit_s * 1000))
  until "$@"; do
    if (($(e2e_now_ms) >= deadline)); then
      "$@"
      return
    fi
    sleep 0.1
  done
}

# wait_gone SECONDS PID: whether the process ended within SECONDS.
e2e_pid_gone() { ! kill -0 "$1" 2>/dev/null; }
wait_gone() { wait_until "$1" e2e_pid_gone "$2"; }

# expect_exit CODE WHAT: waits for the program_pid to end and checks its exit code; the script's
# own fail reports a miss.
expect_exit() {
  local expected=$1 what=$2 code=0
  wait_gone "$e2e_patience_s" "$program_pid" || fail "$what: the program did not end"
  wait "$program_pid" || code=$?
  program_pid=
  [[ $code -eq $expected ]] || fail "$what: exit code $code, expected $expected"
  echo "ok: $what ends with exit code $code"
}

# stop_process PID: SIGTERM, and SIGKILL if it is still there a few seconds later (a program hung
# inside a library call never gets to act on SIGTERM), then reaps it; never fails.
stop_process() {
  kill "$1" 2>/dev/null || return 0
  wait_gone 10 "$1" || kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# end_tmux_server SOCKET: ends a private tmux server and everything its panes started. A program
# whose terminal vanishes ends by itself, but one caught in a sanitizer's leak check at exit can
# outlive it, spinning, and slow every test after it.
e2e_descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    e2e_descendants "$child"
    echo "$child"
  done
}
# kill-server leaves the server's socket behind in /tmp/tmux-UID, so it is removed here.
end_tmux_server() {
  local pane doomed=() socket
  socket=$(tmux -L "$1" display-message -p '#{socket_path}' 2>/dev/null) ||
    socket=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$1
  for pane in $(tmux -L "$1" list-panes -a -F '#{pane_pid}' 2>/dev/null); do
    mapfile -t -O "${#doomed[@]}" doomed < <(e2e_descendants "$pane")
  done
  tmux -L "$1" kill-server 2>/dev/null || true
  ((${#doomed[@]} == 0)) || kill -KILL "${doomed[@]}" 2>/dev/null || true
  if [[ -S $socket ]]; then rm -f "$socket"; fi
}

# new_tmux_socket PREFIX: sets e2e_socket to a tmux socket name not used before by this script.
e2e_tmux_starts=0
new_tmux_socket() {
  e2e_tmux_starts=$((e2e_tmux_starts + 1))
  e2e_socket="vq-$1-$$-$e2e_tmux_starts"
}

# start_xvfb WORK_DIR WIDTHxHEIGHT [OPTION...]: starts an X server on a display number it picks
# itself, with Xvfb's options given, exports DISPLAY and sets e2e_xvfb_pid once the display
# answers; 1 when it cannot run here (its log says why).
# -noreset: by default the server resets when its last client leaves, and closes every connection
# still in its set-up, so a window manager starting while a probe came and went was refused its
# display ("Failed to open the display"). -nolisten unix: the server listens only on its abstract
# socket, whose name the kernel gives to one server at a time; a socket file in /tmp/.X11-unix
# could be unlinked by a server of the same number that is still shutting down, and would be left
# behind by a server that is killed.
e2e_display_known() { [[ -s $e2e_display_file ]] || e2e_pid_gone "$e2e_xvfb_pid"; }
e2e_display_answers() { xprop -root _NET_SUPPORTED >/dev/null 2>&1 || e2e_pid_gone "$e2e_xvfb_pid"; }
start_xvfb() {
  e2e_display_file=$1/display
  rm -f "$e2e_display_file"
  Xvfb -displayfd 3 -screen 0 "${2}x24" -nolisten tcp -nolisten unix -noreset "${@:3}" \
    3>"$e2e_display_file" 2>>"$1/xvfb.log" &
  e2e_xvfb_pid=$!
  wait_until "$e2e_patience_s" e2e_display_known
  [[ -s $e2e_display_file ]] && ! e2e_pid_gone "$e2e_xvfb_pid" || return 1
  DISPLAY=":$(head -1 "$e2e_display_file")"
  export DISPLAY
  wait_until "$e2e_patience_s" e2e_display_answers && ! e2e_pid_gone "$e2e_xvfb_pid"
}

# start_openbox LOG: starts openbox on DISPLAY, sets e2e_openbox_pid and waits until it manages
# the screen; 1 if it does not.
# openbox names its check window early in its start, and has loaded its theme (_OB_THEME) only
# when it is ready: a window mapped in between was at times never managed on a busy machine.
e2e_wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
e2e_openbox_ready() { e2e_wm_running && xprop -root _OB_THEME 2>/dev/null | grep -q ' = '; }
start_openbox() {
  openbox --sm-disable >>"$1" 2>&1 &
  e2e_openbox_pid=$!
  wait_until "$e2e_patience_s" e2e_openbox_ready
}

# activate_window ID: asks the window manager to give the window the focus and waits until it
# has it, so that keys typed next (and the window manager's own, such as Alt+F4) reach it; 1 if
# it never does. A busy window manager can take its time, and xdotool's own wait gives up.
e2e_window_active() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }
activate_window() {
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  wait_until "$e2e_patience_s" e2e_window_active "$1" && return 0
  xdotool windowactivate "$1" 2>/dev/null || true
  wait_until "$e2e_patience_s" e2e_window_active "$1"
}

# find_window SEARCH...: prints the first window that `xdotool search SEARCH...` finds, searching
# again until one shows; 1 if none does within the patience. A search walks the tree of windows,
# and a window destroyed meanwhile (a program or a terminal that has just ended) ends it with
# BadWindow: such a search is only repeated.
e2e_search_window() {
  e2e_found_window=$(xdotool search "$@" 2>/dev/null | head -1) && [[ -n $e2e_found_window ]]
}
find_window() {
  e2e_found_window=
  wait_until "$e2e_patience_s" e2e_search_window "$@" && echo "$e2e_found_window"
}

# program_window PID: prints the id of the visible window "Vestrel Quadrin" of process PID once
# it shows; 1 if it does not within the patience. Found by its process, not by its name alone:
# the window of a program that has just ended can outlast it for a moment.
program_window() { find_window --all --onlyvisible --pid "$1" --name '^Vestrel Quadrin$'; }

# The colours on the X screen now, a line "COUNT RRGGBB" for each.
x_colours() {
  import -window root -depth 8 -format %c histogram:info:- 2>/dev/null |
    sed -n 's/^ *\([0-9]*\):.*#\([0-9A-Fa-f]\{6\}\).*/\1 \2/p'
}

# x_shows RRGGBB:LEAST[:MOST]...: whether the X screen holds at least LEAST (and at most MOST)
# pixels of each colour.
x_shows() {
  local colours want hex least most count
  colours=$(x_colours)
  for want in "$@"; do
    IFS=: read -r hex least most <<<"$want"
    count=$(awk -v hex="$hex" 'toupper($2) == toupper(hex) { print $1 }' <<<"$colours")
    ((${count:-0} >= least)) || return 1
    [[ -z $most ]] || ((${count:-0} <= most)) || return 1
  done
}

# Sleeps until just after the wall clock's next whole second. A run of 0 minutes times up at its
# first pass only if that pass falls in the calendar second the run began in (otherwise it counts
# on below zero, as designed), so a test begins such a run early in a second.
next_second() {
  local now=${EPOCHREALTIME/./}
  local rest_us=$((1000000 - now % 1000000))
  sleep "$((rest_us / 1000000)).$(printf '%06d' $((rest_us % 1000000)))"
}
