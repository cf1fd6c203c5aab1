#!/usr/bin/env bash
# The real program on a Wayland compositor with no X server: Weston's headless backend with its
# pixman renderer, a socket of a fresh name in a runtime directory of its own, no DISPLAY. Keys
# come through the weston_keys module (a seat whose keyboard is a FIFO: Weston 10 offers clients
# no virtual keyboard), screens are read back with weston-screenshooter (hence --debug) and
# compared with the scripted world's. Skipped (exit code 77) only where Weston cannot start.
#   wayland_e2e.sh <vestrel-quadrin> <sdl_window_check> <weston_keys.so> <work dir>
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$1
screen_check=$2
keys_module=$3
screen_size=1280x1024
screen_wait_s=10
begin_checks "Wayland end-to-end" "$4"

need_tools weston weston-screenshooter

unset DISPLAY
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=wayland-vq-$$-$RANDOM
keys_fifo=$work/keys.fifo
mkfifo "$keys_fifo"
WESTON_KEYS_FIFO=$keys_fifo weston --backend=headless-backend.so --use-pixman \
  --width="${screen_size%x*}" --height="${screen_size#*x}" --socket="$WAYLAND_DISPLAY" \
  --no-config --debug --idle-time=0 --modules="$(realpath "$keys_module")" \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
stop_at_exit process "$weston_pid"
weston_listens() { [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] || e2e_pid_gone "$weston_pid"; }
wait_until "$e2e_patience_s" weston_listens
[[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] ||
  skip "Weston cannot run here: $(tail -1 "$work/weston.log")"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
# What SDL's Wayland libraries (libdecor and its plugins, wayland-client) keep until exit is not
# ours, and the plugins are unloaded before LeakSanitizer reports, leaving stacks it cannot name
# or suppress; the window test checks the program's own allocations for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

program_pid=''
start_program() {
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
}

# The keys the test types, by their Linux input codes.
declare -A code_of=([Escape]=1 [1]=2 [Return]=28 [ctrl]=29 [alt]=56 [space]=57 [n]=49 [x]=45
  [c]=46)
# keys NAME... where a name may be chord like alt+Return: pressed in order, released in reverse.
keys() {
  local key part
  for key in "$@"; do
    local -a parts
    IFS=+ read -ra parts <<<"$key"
    for part in "${parts[@]}"; do echo "${code_of[$part]} 1"; done >"$keys_fifo"
    for ((i = ${#parts[@]} - 1; i >= 0; i--)); do echo "${code_of[${parts[i]}]} 0"; done >"$keys_fifo"
    sleep "$e2e_key_pace_s"
  done
}

# A whole use: title, prompt, Alt+Enter twice, the count, a stop and a reset, ESC.
start_program
expect_screen title
keys space 1 Return n n
expect_screen prompt
keys alt+Return
keys alt+Return
expect_screen prompt
keys space
expect_screen counting
# The readout moves on, drawn again into the buffer the compositor was shown.
expect_screen counting "$e2e_seen_ms"
keys x
keys x
expect_screen again
keys Escape
expect_exit 2 "ESC on the countdown screen"

# Ctrl-C in line input, and a signal.
start_program
expect_screen title
keys space ctrl+c
expect_exit 130 "Ctrl-C at the prompt"
start_program
expect_screen title
kill -TERM "$program_pid"
expect_exit 143 "SIGTERM"
