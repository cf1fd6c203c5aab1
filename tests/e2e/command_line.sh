#!/usr/bin/env bash
# The program's command line as a user meets it, from outside: what --help, -h, --version and -V
# print and their exit codes; an option not understood refused on standard error with exit code
# 64 before any screen is tried; and a start with neither display nor terminal, which says why
# before the graphics library's message and exit code 255.
#   command_line.sh <vestrel-quadrin binary> [work directory]
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
program=$(realpath "$1")
begin_checks "command line" "${2:-}"

# Runs the program with no display and no terminal; sets code, out and err.
run() {
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 timeout 20 "$program" "$@" \
    </dev/null >"$work/out" 2>"$work/err" || code=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# Run from its build, where nothing is installed yet, the program names the build's own manual and
# licences (its installed text is checked by packaging/check-installed-files).
built=$(dirname "$program")/packaging
for option in --help -h; do
  run "$option"
  if [[ $code == 0 && -z $err && $out == "Usage: vestrel-quadrin [--window]"* ]] &&
    grep -q '^  countdown screen  any key stops a run' <<<"$out" &&
    grep -q '^  64   the command line was not understood' <<<"$out" &&
    grep -q '(at least 80 x 20;' <<<"$out" &&
    [[ $(tail -n 1 <<<"$out") == "Full documentation: man $built/vestrel-quadrin.1" ]] &&
    (($(head -n -1 "$work/out" | wc -L) <= 80)); then
    pass "$option prints the usage, keys, the least terminal, exit codes in 80 columns, and the build's manual"
  else
    fail "$option: exit code $code, stdout '$out', stderr '$err'"
  fi
done
if MANWIDTH=80 man "$built/vestrel-quadrin.1" 2>/dev/null | grep -q '^VESTREL-QUADRIN(1)'; then
  pass "man reads the manual --help names"
else
  fail "man cannot read $built/vestrel-quadrin.1"
fi

for option in --version -V; do
  run "$option"
  if [[ $code == 0 && -z $err && $(head -n 1 <<<"$out") =~ ^vestrel-quadrin\ [0-9]+\.[0-9]+\.[0-9]+$ ]] &&
    grep -q 'MIT licence' <<<"$out" &&
    [[ $(tail -n 1 <<<"$out") == "all the licences are in $built/copyright." ]] &&
    cmp -s "$built/copyright" "$(dirname "$0")/../../NOTICE"; then
    pass "$option prints '$(head -n 1 <<<"$out")', the licence and the build's copy of NOTICE"
  else
    fail "$option: exit code $code, stdout '$out', stderr '$err'"
  fi
done

# Text that cannot be written is a failure, said on standard error.
for option in --help --version; do
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 timeout 20 "$program" "$option" \
    </dev/null >/dev/full 2>"$work/err" || code=$?
  err=$(cat "$work/err")
  if [[ $code == 1 && $err == "vestrel-quadrin: cannot write the ${option#--}: No space left"* ]]; then
    pass "$option to a full device: exit code 1 and '$err'"
  else
    fail "$option to a full device: exit code $code, stderr '$err'"
  fi
done

# Each refused line, and the first line of what is said about it.
refusals=(
  "--bogus|vestrel-quadrin: unrecognized option '--bogus'"
  "--window --bogus --help|vestrel-quadrin: unrecognized option '--bogus'"
  "-x|vestrel-quadrin: invalid option -- 'x'"
  "--window=no|vestrel-quadrin: option '--window' doesn't allow an argument"
  "25|vestrel-quadrin: unexpected argument '25'"
)
for refusal in "${refusals[@]}"; do
  read -ra arguments <<<"${refusal%%|*}"
  run "${arguments[@]}"
  expected="${refusal#*|}"$'\n'"Try 'vestrel-quadrin --help' for more information."
  if [[ $code == 64 && -z $out && $err == "$expected" ]]; then
    pass "${refusal%%|*}: refused with exit code 64, and nothing else tried"
  else
    fail "${refusal%%|*}: exit code $code, stdout '$out', stderr '$err'"
  fi
done

run
expected="vestrel-quadrin: no display (DISPLAY and WAYLAND_DISPLAY are unset) and neither standard input nor standard output is a terminal
BGI Error: Graphics not initialized (use 'initgraph')"
if [[ $code == 255 && -z $out && $err == "$expected" ]]; then
  pass "no display and no terminal: the reason, then the graphics library's message, exit code 255"
else
  fail "no display and no terminal: exit code $code, stdout '$out', stderr '$err'"
fi
