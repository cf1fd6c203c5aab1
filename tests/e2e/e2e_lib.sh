# Sourced by the end-to-end and fault scripts, the package checks, the benchmarks and the tools
# that drive the program: the words a check is told in (pass, fail, give_up, skip) and the one
# summary at its end, and the word a script that makes no checks ends with (cannot_go_on); what
# to stop at the exit, stopped whatever has already gone; waits bounded by the clock rather than
# by a count of tries, so that a busy machine only makes them slower; and private servers (tmux,
# Xvfb) under a name of their own at every start, so that a server still shutting down never
# meets its successor.
# A script of checks calls begin_checks NAME first; the library then owns its EXIT trap. A
# script that makes no checks (a benchmark, a tool) keeps its own, which calls stop_all.
# shellcheck shell=bash
# shellcheck disable=SC2034 # e2e_socket and the pids are for the scripts that source this

# Long enough for a sanitizer build on a busy machine with 2 cores; a wait that succeeds ends as
# soon as its condition holds, so only a failure waits this long.
e2e_patience_s=${VQ_TEST_PATIENCE_S:-60}

e2e_now_ms() {
  local now=${EPOCHREALTIME/./}
  echo $((now / 1000))
}

e2e_script=${0##*/}
e2e_script=${e2e_script%.sh}
e2e_name=$e2e_script
e2e_checking='' e2e_checks=0 e2e_failures=0 e2e_gave_up=
e2e_stops=()

# begin_checks NAME [WORK]: the script's checks begin; at its exit, whatever stop_at_exit named is
# stopped and "NAME: N checks, M failed" ends the output. The exit code is 1 if a check failed
# (or the script ended early on an error), 77 if it skipped with none failed, 0 otherwise. With
# WORK, $work is made that folder, fresh and empty (a new temporary one where WORK is empty), for
# the script's files and logs.
begin_checks() {
  e2e_name=$1 e2e_checking=1
  trap e2e_exit EXIT
  (($# < 2)) && return 0
  work=${2:-$(mktemp -d)}
  rm -rf "$work"
  mkdir -p "$work"
}

# pass WHAT: a check that held.
pass() {
  e2e_checks=$((e2e_checks + 1))
  echo "ok: $*"
}

# fail WHAT: a check that failed; the script goes on (fail itself succeeds, also under set -e).
fail() {
  e2e_checks=$((e2e_checks + 1)) e2e_failures=$((e2e_failures + 1))
  echo "FAIL: $*"
}

# give_up WHAT: a check that failed after which the script cannot go on: the reason, then the
# script ends with exit code 1 (its exit shows the logs and the summary).
give_up() {
  fail "$*"
  echo "giving up here"
  e2e_gave_up=1
  exit 1
}

# cannot_go_on WHY: a script that makes no checks (a benchmark, a tool) cannot go on: the reason
# on standard error, then it ends with exit code 1 (its EXIT trap stops what it started).
cannot_go_on() {
  echo "$e2e_script cannot go on: $*" >&2
  exit 1
}

# expect_equal WHAT ACTUAL EXPECTED: passes or fails the check that WHAT is EXPECTED.
expect_equal() {
  if [[ $2 == "$3" ]]; then pass "$1 is '$3'"; else fail "$1 is '$2', not '$3'"; fi
}

# skip REASON: the test cannot run on this machine; CTest counts exit code 77 as skipped.
skip() {
  echo "SKIPPED: $*"
  exit 77
}

# shellcheck disable=SC2154 # work is the work folder of the script that sources this
e2e_show_logs() {
  local log
  for log in "${work:-/nonexistent}"/*.log; do
    [[ -s $log ]] && { echo "--- $log"; tail -20 "$log"; }
  done
  return 0
}

# Runs as the script exits, whatever the way: stops what it started, shows the tail of each log
# in the work folder ($work) when a check failed, then the summary. Under set -e, a command that
# fails outside a check (a wait that timed out, at the top of a script, after its failure was
# told) ends the script there.
e2e_exit() {
  local status=$?
  trap - EXIT
  stop_all
  if ((status != 0 && status != 77)) && [[ -z $e2e_gave_up ]]; then
    if ((e2e_failures == 0)); then
      fail "the script ended early (exit status $status)"
    else
      echo "the script ends here (exit status $status)"
    fi
  fi
  ((e2e_failures == 0)) || e2e_show_logs
  echo "$e2e_name: $e2e_checks checks, $e2e_failures failed"
  ((e2e_failures == 0)) || exit 1
  exit "$status"
}

# stop_at_exit process PID | stop_at_exit tmux SOCKET: names a process or a private tmux server
# for the exit (or stop_all) to stop. The starts below name theirs themselves.
stop_at_exit() {
  e2e_stops+=("$1 $2")
}
e2e_forget() {
  local entry kept=()
  for entry in "${e2e_stops[@]}"; do [[ $entry == "$1" ]] || kept+=("$entry"); done
  e2e_stops=("${kept[@]}")
}

# stop_all: stops, newest first, everything named to stop; never fails. A process is stopped
# only while it is still this shell's child, so that a number the kernel has given to another
# process since is never signalled.
e2e_my_child() { [[ $(ps -o ppid= -p "$1" 2>/dev/null | tr -d ' ') == "$$" ]]; }
stop_all() {
  local stops=("${e2e_stops[@]}") i kind id
  e2e_stops=()
  for ((i = ${#stops[@]} - 1; i >= 0; i--)); do
    read -r kind id <<<"${stops[i]}"
    case $kind in
      process) if e2e_my_child "$id"; then stop_process "$id"; fi ;;
      tmux) end_tmux_server "$id" ;;
    esac
  done
  return 0
}

# need_tools TOOL...: gives up where a tool that tools/deps/test.txt lists is missing.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || give_up "$tool is not installed (see tools/deps/test.txt)"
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

# wait_for WHAT COMMAND...: waits, within the patience, until COMMAND succeeds; 1 if it does not,
# after failing the check "timed out waiting for WHAT" (in a script that makes no checks, saying
# so on standard error) and showing the tmux pane in view, if any.
wait_for() {
  local what=$1
  shift
  wait_until "$e2e_patience_s" "$@" && return 0
  if [[ -n $e2e_checking ]]; then
    fail "timed out waiting for $what"
    if [[ -n $e2e_target ]]; then tmux_screen || true; fi
  else
    echo "$e2e_script: timed out waiting for $what" >&2
    if [[ -n $e2e_target ]]; then { echo "the pane:"; tmux_screen || true; } >&2; fi
  fi
  return 1
}

# stop_process PID: SIGTERM, and SIGKILL if it is still there a few seconds later (a program hung
# inside a library call never gets to act on SIGTERM), then reaps it; never fails.
stop_process() {
  e2e_forget "process $1"
  kill "$1" 2>/dev/null || return 0
  wait_gone 10 "$1" || kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# The one check of how the program ended. expect_exit CODE WHAT [SECONDS]: waits, within SECONDS
# (the patience unless given), for program_pid (this shell's child) to end and checks its exit
# code; CODE "nonzero" takes any failure (1 to 127). expect_pane_exit CODE WHAT [FILE]: the same
# for the program in the pane in view, whose shell writes its exit code to FILE ($work/exit unless
# given). Each returns 1 when the program did not end (the check failed, the program killed), 0
# once its code is checked, so that a script goes on after a wrong code as after any failure.
e2e_judge_exit() { # WANT CODE WHAT
  if [[ $2 == "$1" ]] || [[ $1 == nonzero && $2 -gt 0 && $2 -lt 128 ]]; then
    pass "$3 ends with exit code $2"
    return 0
  fi
  fail "$3: exit code $2, expected $1"
  if [[ -s ${work:-/nonexistent}/stderr ]]; then head -n 20 "$work/stderr"; fi
}
expect_exit() {
  local expected=$1 what=$2 limit_s=${3:-$e2e_patience_s} code=0
  if ! wait_gone "$limit_s" "$program_pid"; then
    fail "$what: the program still runs after $limit_s s"
    stop_process "$program_pid"
    program_pid=
    return 1
  fi
  e2e_forget "process $program_pid"
  wait "$program_pid" || code=$?
  program_pid=
  e2e_judge_exit "$expected" "$code" "$what"
}
e2e_file_written() { [[ -s $1 ]]; }
expect_pane_exit() {
  local expected=$1 what=$2 file=${3:-${work:?the work folder}/exit} pane_program
  if ! wait_until "$e2e_patience_s" e2e_file_written "$file"; then
    fail "$what: the program still runs after $e2e_patience_s s"
    tmux_screen || true
    for pane_program in $(pgrep -P "$(tmux_pane '#{pane_pid}')"); do
      kill -KILL "$pane_program" 2>/dev/null || true
    done
    return 1
  fi
  e2e_judge_exit "$expected" "$(cat "$file")" "$what"
}

# expect_screen STAGE [AFTER] [LABEL]: waits until the screen shows one of the pictures of the
# stage, as the script's $screen_check (sdl_window_check) compares it with the scripted world's,
# for $screen_wait_s (the patience unless the script sets it), and gives up if none shows. With
# AFTER, only a picture the scripted run first showed later than AFTER ms counts: the readout has
# moved on. When the one seen was first shown is kept in e2e_seen_ms; LABEL names the case.
e2e_seen_ms=
expect_screen() {
  local said what="${3:+$3: }screen $1${2:+, later than $2 ms}"
  if said=$("${screen_check:?no screen check named}" screen "$1" \
    "${screen_wait_s:-$e2e_patience_s}" "$work" ${2:+"$2"}); then
    pass "$what"
    e2e_seen_ms=$(sed -n 's/.* at \([0-9]*\) ms$/\1/p' <<<"$said")
  else
    give_up "$what"
  fi
}

# expect_idle PID WHAT: the process, waiting, uses little of the CPU: fewer than a quarter of the
# clock ticks of the time it is watched (a loop that spins uses them all, even on a busy machine).
e2e_idle_watch_s=2 e2e_idle_ticks=50
expect_idle() {
  local before used
  before=$(cpu_ticks "$1")
  sleep "$e2e_idle_watch_s"
  used=$(($(cpu_ticks "$1") - before))
  if ((used < e2e_idle_ticks)); then
    pass "$2: $used ticks of CPU time in $e2e_idle_watch_s s"
  else
    fail "$2: $used ticks of CPU time in $e2e_idle_watch_s s, spinning"
  fi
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

# tmux_start SESSION COLUMNS LINES COMMAND: runs COMMAND in the pane of a new session SESSION,
# COLUMNS x LINES, with no display and LANG=C.UTF-8 (nothing else of the locale), on the script's
# private tmux server; the server starts under a fresh name (new_tmux_socket), with tmux_conf's
# settings, when none runs, and is ended at the exit. Returns once the pane is there, and makes
# SESSION the one that tmux_screen, tmux_colours and tmux_pane read (e2e_target).
# tmux_ ARGUMENT...: tmux on that server. tmux_end: ends the server; the next start starts a new one.
e2e_socket='' e2e_target=''
tmux_conf=$'set -g default-terminal tmux-256color\nset -g status off'
tmux_() { tmux -L "$e2e_socket" "$@"; }
e2e_pane_there() { [[ -n $(tmux_ list-panes -t "=$1" -F '#{pane_pid}' 2>/dev/null) ]]; }
tmux_start() {
  local session=$1 columns=$2 lines=$3 command=$4 conf
  if [[ -z $e2e_socket ]]; then
    new_tmux_socket "$e2e_script"
    stop_at_exit tmux "$e2e_socket"
  fi
  conf=${work:?the work folder}/$e2e_socket.conf
  printf '%s\n' "$tmux_conf" >"$conf"
  env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 \
    tmux -L "$e2e_socket" -f "$conf" new-session -d -x "$columns" -y "$lines" -s "$session" \
    "$command" || return 1
  e2e_target=$session
  wait_until "$e2e_patience_s" e2e_pane_there "$session"
}
tmux_end() {
  [[ -z $e2e_socket ]] || { e2e_forget "tmux $e2e_socket"; end_tmux_server "$e2e_socket"; }
  e2e_socket='' e2e_target=''
}

# tmux_screen: the text of the pane in view, trailing spaces kept; tmux_colours: the same with
# its colours and attributes as escape sequences; tmux_pane FORMAT: a value tmux holds of it.
tmux_screen() { tmux_ capture-pane -p -N -t "$e2e_target" 2>/dev/null; }
tmux_colours() { tmux_ capture-pane -p -e -N -t "$e2e_target" 2>/dev/null; }
tmux_pane() { tmux_ display -p -t "$e2e_target" "$1"; }

# pane_has TEXT: whether the pane shows TEXT. pane_shows_sgr CODES: whether the pane's text is
# drawn with one of the SGR codes (an extended regular expression: 41, or 41|101).
# pane_shows_braille: whether it shows a braille pattern, U+2800 to U+28FF (bytes E2 A0 80 to
# E2 A3 BF), which the terminal's cells draw the graphics screens in.
# The pane is read whole before it is searched: a grep -q fed by a pipe leaves at its first
# match, tmux's write into the pipe then fails, and under pipefail a text shown counts as not.
pane_has() { grep -qF -- "$1" <<<"$(tmux_screen)"; }
pane_shows_sgr() { grep -Eq $'\e\\[('"$1"')m' <<<"$(tmux_colours)"; }
pane_shows_braille() { LC_ALL=C grep -q $'\xe2[\xa0-\xa3]' <<<"$(tmux_screen)"; }

# The pane's cells checked by tests/e2e/pane_cells.py, with their colours.
# picture_in LEFT TOP COLUMNS ROWS: where the program's 640 x 480 screen stands in the pane, in
# cells, for word_check. word_check TEXT FG X Y centred|left: appends to pane_checks the check
# that TEXT stands in foreground FG where the program draws it, its strokes' middle (centred) or
# start (left) at X and its capitals' middle at Y, to within a cell. pane_cells CHECK...: whether
# the pane holds to them, printing each that fails. expect_pane WHAT CHECK...: passes once the
# pane holds to them, within the patience, or fails with the reasons.
e2e_lib_dir=$(dirname "${BASH_SOURCE[0]}")
e2e_picture=(0 0 0 0) pane_checks=()
picture_in() { e2e_picture=("$@"); }
word_check() {
  local column=$((e2e_picture[0] + $3 * e2e_picture[2] / 640))
  [[ $5 == left ]] || column=$((column - ${#1} / 2))
  pane_checks+=(--word "$1" "$2" "$((e2e_picture[1] + $4 * e2e_picture[3] / 480))" "$column")
}
# title_words: appends the word checks of the title screen's words, in their SGR colours (91 light
# red, 34 blue, 31 red).
title_words() {
  word_check "Vestrel Quadrin" 91 320 60 centred
  word_check by 34 320 322 centred
  word_check 'T\Quelby' 34 316 357 centred
  word_check "PRESS A KEY" 31 316 456 centred
}
pane_cells() {
  local capture=${work:?the work folder}/pane-cells.txt
  tmux_colours >"$capture"
  python3 "$e2e_lib_dir/pane_cells.py" "$capture" "$@"
}
e2e_pane_holds() { pane_cells "$@" >/dev/null; }
expect_pane() {
  local what=$1
  shift
  if wait_until "$e2e_patience_s" e2e_pane_holds "$@"; then
    pass "$what"
  else
    fail "$what: $(pane_cells "$@" | paste -sd ';')"
  fi
}

# The keys a test types, at one pace for every way of showing the program: keys KEY... types
# xdotool's key names into the focused X window; tmux_keys KEY... types tmux's key names into the
# pane in view (e2e_target), one at a time. Keys wait in the program's queue until it reads them,
# so the pace is only that of a person typing quickly, not a wait for the screen.
e2e_key_pace_ms=100
e2e_key_pace_s=$((e2e_key_pace_ms / 1000)).$(printf '%03d' $((e2e_key_pace_ms % 1000)))
keys() { xdotool key --delay "$e2e_key_pace_ms" "$@"; }
tmux_keys() {
  local key
  for key in "$@"; do
    tmux_ send-keys -t "$e2e_target" "$key"
    sleep "$e2e_key_pace_s"
  done
}

# The stages of a use, each known by its colours, one table for every way of showing the
# program: a stage, the colour its screen is filled with, the colours of its own marks, a colour it
# must not show ("-": none), and the text that marks it in a terminal's cells where its screen is
# text ("-": none, the stage is known there by its colours too). The title's "PRESS A KEY" is red,
# the text screen's questions cyan and its closing line yellow (blinking, so a poll meets it lit),
# the countdown screen's stop prompt light blue and its reset prompt cyan.
e2e_stages=(
  "title|light-cyan|-|-|-"
  "title-waits|light-cyan|red|-|-"
  "minutes|black|red|-|MINUTES: "
  "question|black|cyan|-|Enable flashing clock ticks?"
  "begin|black|yellow|-|PRESS A KEY TO BEGIN"
  "counting|white|light-blue|cyan|-"
  "stopped|white|cyan|-|-"
)
# The colours by name: on the X screen, and in a terminal's cells as SGR codes (the cells' ground
# for a screen's colour, either the ink or the ground for a mark's).
declare -A e2e_rgb=([black]=000000 [red]=AA0000 [cyan]=00AAAA [yellow]=FFFF55 [light-blue]=5555FF
  [light-cyan]=55FFFF [white]=FFFFFF)
declare -A e2e_sgr_ground=([light-cyan]=106 [white]=107)
declare -A e2e_sgr_either=([red]='31|41' [cyan]='36|46' [light-blue]='94|104')
# On the X screen, the least pixels of a screen's colour (the picture at scale 2 on a 1280 x 1024
# screen is 1280 x 960; a script with the picture at scale 1 sets 250000) and of a mark's.
x_screen_pixels=600000 x_mark_pixels=20
e2e_stage_row() { # STAGE: sets e2e_screen, e2e_mark, e2e_lacks and e2e_text from its row
  local row name
  for row in "${e2e_stages[@]}"; do
    IFS='|' read -r name e2e_screen e2e_mark e2e_lacks e2e_text <<<"$row"
    [[ $name == "$1" ]] && return 0
  done
  echo "no stage $1 in the table" >&2
  return 1
}

# x_stage_shown STAGE: whether the X screen shows the stage now.
x_stage_shown() {
  e2e_stage_row "$1" || return 1
  local wants=("${e2e_rgb[$e2e_screen]}:$x_screen_pixels")
  [[ $e2e_mark == - ]] || wants+=("${e2e_rgb[$e2e_mark]}:$x_mark_pixels")
  [[ $e2e_lacks == - ]] || wants+=("${e2e_rgb[$e2e_lacks]}:0:0")
  x_shows "${wants[@]}"
}
# tmux_stage_shown STAGE: whether the pane in view shows the stage now: its text, or the terminal's
# cells drawing graphics (block elements, E2 96 xx, or braille) in its colours.
pane_shows_graphics() { LC_ALL=C grep -q $'\xe2[\x96\xa0-\xa3]' <<<"$(tmux_screen)"; }
tmux_stage_shown() {
  e2e_stage_row "$1" || return 1
  [[ $e2e_text == - ]] || { pane_has "$e2e_text"; return; }
  pane_shows_graphics && pane_shows_sgr "${e2e_sgr_ground[$e2e_screen]}" || return 1
  [[ $e2e_mark == - ]] || pane_shows_sgr "${e2e_sgr_either[$e2e_mark]}" || return 1
  [[ $e2e_lacks == - ]] || ! pane_shows_sgr "${e2e_sgr_either[$e2e_lacks]}"
}

# The stage machine, for a script that drives the program through its use by either driver:
# use_driver x|tmux names the driver; the script's start [ARGUMENT] starts a fresh program (an X
# window with the focus and program_pid, or a pane of its own in view) or returns 1 after its
# failure was told. reach STAGE [ARGUMENT] starts one and types its way to the stage, each key
# once the screen shows the stage before; 1 (after failing the check) where a stage did not show.
# The stage "timed-up" is a 0-minute run's reset prompt; such a run times up at its first pass
# only when that falls in the second it began in, so it begins early in a second, and a program
# whose run missed is started again, a few times at most.
e2e_driver=x stage=''
use_driver() { e2e_driver=$1; }
shows_stage() { "${e2e_driver}_stage_shown" "$1"; }
# press KEY...: xdotool's key names, typed by the driver.
press() {
  if [[ $e2e_driver == x ]]; then keys "$@"; return; fi
  local key tmux_names=()
  for key in "$@"; do
    case $key in
      Return) tmux_names+=(Enter) ;;
      space) tmux_names+=(Space) ;;
      *) tmux_names+=("$key") ;;
    esac
  done
  tmux_keys "${tmux_names[@]}"
}
e2e_program_runs() {
  if [[ $e2e_driver == x ]]; then
    [[ -n $program_pid ]] && ! e2e_pid_gone "$program_pid"
  else
    [[ -n $(pgrep -P "$(tmux_pane '#{pane_pid}')") ]]
  fi
}
# expect_stage STAGE: waits, within the patience, for the stage; fails the check "$stage: ..." and
# keeps what the screen showed (a grab in the work folder, or the pane) where it does not come.
expect_stage() {
  wait_until "$e2e_patience_s" shows_stage "$1" && return 0
  if [[ $e2e_driver == x ]]; then
    import -window root "$work/$stage.png" 2>/dev/null || true
    fail "$stage: the screen did not show the $1 stage; see $work/$stage.png"
  else
    fail "$stage: the pane did not show the $1 stage"
    tmux_screen || true
  fi
  return 1
}
# zero_run_times_up: begins a 0-minute run from the closing line early in a second; whether it
# timed up at once (its reset prompt shows).
zero_run_times_up() {
  next_second
  press space
  wait_until $((e2e_patience_s / 4)) shows_stage stopped
}
e2e_stage_retries=3
reach() {
  local attempt
  stage=$1
  for ((attempt = 1; attempt <= e2e_stage_retries; attempt++)); do
    e2e_reach_once "$@" && return 0
    # 2: the stages all showed, but the run did not time up at once.
    (($? == 2)) && e2e_program_runs || return 1
    echo "note: $stage: the 0-minute run began too late in its second; starting again"
    if [[ $e2e_driver == x ]]; then
      stop_process "$program_pid"
      program_pid=''
    fi
  done
  fail "$stage: no 0-minute run timed up in $e2e_stage_retries tries"
  return 1
}
e2e_reach_once() {
  start "${@:2}" || return 1
  expect_stage title || return 1
  [[ $stage == title ]] && return 0
  expect_stage title-waits || return 1
  [[ $stage == title-waits ]] && return 0
  press x
  expect_stage minutes || return 1
  [[ $stage == minutes ]] && return 0
  if [[ $stage == timed-up ]]; then press 0 Return; else press 1 Return; fi
  expect_stage question || return 1
  [[ $stage == question ]] && return 0
  press n n
  expect_stage begin || return 1
  [[ $stage == begin ]] && return 0
  [[ $stage == timed-up ]] && { zero_run_times_up || return 2; return 0; }
  press space
  expect_stage counting || return 1
  [[ $stage == counting ]] && return 0
  press x
  expect_stage stopped
}

# expect_no_keys WHAT COMMAND...: what COMMAND types into the pane in view (a terminal's answers)
# is no key for the program there: typed at the title's key wait, which x then ends, and again in
# the minutes entry before a 7, the entry reads "MINUTES: 7" alone. 1 where the minutes question
# did not show.
e2e_entry_is() { grep -q "^ *MINUTES: $1 *\$" <<<"$(tmux_screen)"; }
expect_no_keys() {
  local what=$1
  shift
  "$@"
  tmux_keys x
  wait_for "$what: the minutes question" shows_stage minutes || return 1
  "$@"
  tmux_keys 7
  if wait_until "$e2e_patience_s" e2e_entry_is 7; then
    pass "$what"
  else
    fail "$what: the entry shows '$(tmux_screen | grep 'MINUTES' | tr -s ' ')'"
  fi
}

# take_pictures COUNT SECONDS PREFIX COMMAND...: pictures of what COMMAND prints of the pane, each
# taken once it has changed and then stood still for a poll (an update may reach the terminal in
# more than one write), COUNT at most within SECONDS, into the files PREFIX-N.txt that
# e2e_pictures lists.
take_pictures() {
  local count=$1 limit_s=$2 prefix=$3 last="" previous="" now deadline
  shift 3
  e2e_pictures=()
  deadline=$((SECONDS + limit_s))
  while ((SECONDS < deadline)); do
    now=$("$@")
    if [[ $now == "$previous" && $now != "$last" ]]; then
      e2e_pictures+=("$prefix-${#e2e_pictures[@]}.txt")
      printf '%s\n' "$now" >"${e2e_pictures[-1]}"
      last=$now
      ((${#e2e_pictures[@]} < count)) || break
    fi
    previous=$now
    sleep 0.05
  done
}

# cpu_ticks PID: the CPU time the process has used, user and system, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# start_xvfb WORK_DIR WIDTHxHEIGHT[xDEPTH] [OPTION...]: starts an X server on a display number it
# picks itself, of 24 bits a pixel unless a depth is given, with Xvfb's options given, exports DISPLAY and sets e2e_xvfb_pid once the display
# answers; 1 when it cannot run here (its log says why). Stopped at the exit.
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
  local screen=$2
  [[ $screen == *x*x* ]] || screen+=x24
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -nolisten unix -noreset "${@:3}" \
    3>"$e2e_display_file" 2>>"$1/xvfb.log" &
  e2e_xvfb_pid=$!
  stop_at_exit process "$e2e_xvfb_pid"
  wait_until "$e2e_patience_s" e2e_display_known
  [[ -s $e2e_display_file ]] && ! e2e_pid_gone "$e2e_xvfb_pid" || return 1
  DISPLAY=":$(head -1 "$e2e_display_file")"
  export DISPLAY
  wait_until "$e2e_patience_s" e2e_display_answers && ! e2e_pid_gone "$e2e_xvfb_pid"
}

# start_openbox LOG: starts openbox on DISPLAY, sets e2e_openbox_pid and waits until it manages
# the screen; 1 if it does not. Stopped at the exit.
# openbox names its check window early in its start, and has loaded its theme (_OB_THEME) only
# when it is ready: a window mapped in between was at times never managed on a busy machine.
e2e_wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
e2e_openbox_ready() { e2e_wm_running && xprop -root _OB_THEME 2>/dev/null | grep -q ' = '; }
start_openbox() {
  openbox --sm-disable >>"$1" 2>&1 &
  e2e_openbox_pid=$!
  stop_at_exit process "$e2e_openbox_pid"
  wait_until "$e2e_patience_s" e2e_openbox_ready
}

# start_x_screen WIDTHxHEIGHT[xDEPTH] [XVFB OPTION...]: Xvfb with openbox as its window manager, for a
# script of checks (its work folder in $work): skips where Xvfb cannot run, gives up where
# openbox does not start.
start_x_screen() {
  start_xvfb "$work" "$@" || skip "Xvfb cannot run here: $(tail -1 "$work/xvfb.log")"
  start_openbox "$work/openbox.log" || give_up "openbox did not start"
}

# start_x_session WIDTHxHEIGHT[xDEPTH] [XVFB OPTION...]: the same for a script that makes no checks: it
# cannot go on where Xvfb or openbox does not start.
start_x_session() {
  start_xvfb "$work" "$@" || cannot_go_on "Xvfb cannot run here: $(tail -1 "$work/xvfb.log")"
  start_openbox "$work/openbox.log" || cannot_go_on "openbox did not start"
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

# window_laid_out WINDOW: whether the window shows its picture laid out for its size as it is now:
# what is not black in it is the 640 x 480 picture at the largest whole scale that fits, centred.
# Sets laid_out_window ("WIDTHxHEIGHT, scale SCALE"), laid_out_box (what is not black, "WIDTH
# HEIGHT X Y") and laid_out_expected (the picture's box). A black border is put round the grab
# first, so that a picture that fills the window is trimmed to itself.
laid_out_window='' laid_out_box='' laid_out_expected=''
window_laid_out() {
  local width height scale=1
  read -r width height <<<"$(xwininfo -id "$1" 2>/dev/null |
    awk '/^  Width/ {w = $NF} /^  Height/ {h = $NF} END {print w, h}')"
  [[ -n $width && -n $height ]] || return 1
  while (((scale + 1) * 640 <= width && (scale + 1) * 480 <= height)); do scale=$((scale + 1)); done
  laid_out_window="${width}x$height, scale $scale"
  laid_out_expected="$((640 * scale)) $((480 * scale)) $(((width - 640 * scale) / 2)) $(((height - 480 * scale) / 2))"
  import -window "$1" "${work:?the work folder}/laid-out.png" 2>/dev/null || return 1
  laid_out_box=$(convert "$work/laid-out.png" -fill white +opaque black -bordercolor black \
    -border 1 -trim -format '%w %h %[fx:page.x-1] %[fx:page.y-1]\n' info: 2>/dev/null) || return 1
  [[ $laid_out_box == "$laid_out_expected" ]]
}

# start_laid_out WHAT: starts the script's $program with --window (program_pid, window), and
# checks from outside that its first picture is laid out for the window's real size within
# e2e_first_picture_ms of the start, as the script's $picture_watch sees it, and that the picture
# then fills the window (window_laid_out).
e2e_first_picture_ms=700
start_laid_out() {
  local what=$1 started_ms shown_ms watched_size
  started_ms=$(e2e_now_ms)
  "${program:?}" --window >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
  window=$(program_window "$program_pid") || give_up "$what: no window appeared"
  read -r shown_ms watched_size _ <<<"$("${picture_watch:?}" "$window" "$started_ms" \
    "$e2e_patience_s")" || true
  if [[ -z $shown_ms || $shown_ms == not ]]; then
    fail "$what: the picture was never laid out for the window"
  elif ((shown_ms <= e2e_first_picture_ms)); then
    pass "$what: laid out for $watched_size $shown_ms ms after the start"
  else
    fail "$what: laid out for $watched_size only $shown_ms ms after the start"
  fi
  if wait_until "$e2e_patience_s" window_laid_out "$window"; then
    pass "$what: the picture fills the window ($laid_out_window): box $laid_out_box"
  else
    fail "$what: the window is $laid_out_window: the picture's box is '$laid_out_box', not '$laid_out_expected'"
  fi
}

# image_colours FILE...: the colours of the image files, a line "COUNT RRGGBB" for each colour of
# each file; x_colours: the same of the X screen now.
e2e_histogram() { sed -n 's/^ *\([0-9]*\):.*#\([0-9A-Fa-f]\{6\}\).*/\1 \2/p'; }
image_colours() { convert "$@" -depth 8 -format %c histogram:info:- 2>/dev/null | e2e_histogram; }
x_colours() { import -window root -depth 8 -format %c histogram:info:- 2>/dev/null | e2e_histogram; }

# colours_hold COLOURS RRGGBB:LEAST[:MOST]...: whether the lines "COUNT RRGGBB" in COLOURS hold at
# least LEAST (and at most MOST) pixels of each colour, the counts of its lines summed.
colours_hold() {
  local colours=$1 want hex least most count
  shift
  for want in "$@"; do
    IFS=: read -r hex least most <<<"$want"
    count=$(awk -v hex="$hex" 'toupper($2) == toupper(hex) { n += $1 } END { print n + 0 }' \
      <<<"$colours")
    ((count >= least)) || return 1
    [[ -z $most ]] || ((count <= most)) || return 1
  done
}

# x_shows RRGGBB:LEAST[:MOST]...: whether the X screen holds them now.
x_shows() { colours_hold "$(x_colours)" "$@"; }

# Sleeps until just after the wall clock's next whole second. A run of 0 minutes times up at its
# first pass only if that pass falls in the calendar second the run began in (otherwise it counts
# on below zero, as designed), so a test begins such a run early in a second.
next_second() {
  local now=${EPOCHREALTIME/./}
  local rest_us=$((1000000 - now % 1000000))
  sleep "$((rest_us / 1000000)).$(printf '%06d' $((rest_us % 1000000)))"
}
