# shellcheck shell=bash
# Sourced by the scripts that run programs on a private X screen. start_x_session starts Xvfb on
# a display number of its own (-displayfd) and openbox as its window manager (without one, xterm
# gets no keyboard focus and full-screen is not granted), exports DISPLAY and appends both
# process ids to the caller's helpers array. It returns 77 when Xvfb cannot run here and 1 when
# openbox does not start, with the reason on standard error.
#   start_x_session <work dir> <screen, e.g. 1280x1024x24>
start_x_session() {
  local work=$1 screen=$2 xvfb_pid
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  helpers+=("$xvfb_pid")
  for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! -s $work/display ]]; then
    echo "Xvfb cannot run here: $(tail -1 "$work/xvfb.log")" >&2
    return 77
  fi
  DISPLAY=":$(head -1 "$work/display")"
  export DISPLAY
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  helpers+=($!)
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "openbox did not start" >&2
  return 1
}
