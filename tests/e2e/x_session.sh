# shellcheck shell=bash
# Sourced by the scripts that run programs on a private X screen. start_x_session starts Xvfb on
# a display number of its own (-displayfd) and openbox as its window manager (without one, xterm
# gets no keyboard focus and full-screen is not granted), exports DISPLAY and appends both
# process ids to the caller's helpers array. It returns 77 when Xvfb cannot run here and 1 when
# openbox does not start, with the reason on standard error. The servers start, with waits bounded
# by the clock, through tests/e2e/e2e_lib.sh.
#   start_x_session <work dir> <screen, e.g. 1280x1024x24>
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
start_x_session() {
  local work=$1 size=${2%x*}
  if ! start_xvfb "$work" "$size"; then
    echo "Xvfb cannot run here: $(tail -1 "$work/xvfb.log")" >&2
    return 77
  fi
  helpers+=("$e2e_xvfb_pid")
  start_openbox "$work/openbox.log" || { echo "openbox did not start" >&2; return 1; }
  helpers+=("$e2e_openbox_pid")
}
