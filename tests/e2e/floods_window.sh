#!/usr/bin/env bash
# Keys typed ahead in a real window (Xvfb with openbox, keys by xdotool): 200 keys at once while a
# run counts. At most fifteen wait, each a stop or a reset with its click, heard through SDL's
# disk audio: the program is idle again within 3 s, and ESC then ends it with 2.
#   floods_window.sh <vestrel-quadrin binary> [work directory]
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

program=$(realpath "$1")
begin_checks "window floods" "${2:-}"

need_x_tools openbox xdotool xprop
start_x_screen 1280x1024

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw
unset SDL_DISKAUDIODELAY

use_driver x
start() {
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
  window=$(program_window "$program_pid") || { fail "no window appeared"; return 1; }
  activate_window "$window" || { fail "the window never had the focus"; return 1; }
}
audio_bytes() { stat -c %s "$SDL_DISKAUDIOFILE" 2>/dev/null || echo 0; }

reach counting || give_up "the run did not begin"

# Quiet: the audio has not grown for half a second.
last_bytes=$(audio_bytes) last_change_ms=$(e2e_now_ms)
quiet() {
  local bytes now
  bytes=$(audio_bytes) now=$(e2e_now_ms)
  if ((bytes != last_bytes)); then last_bytes=$bytes last_change_ms=$now; fi
  ((now - last_change_ms >= 500))
}
wait_until "$e2e_patience_s" quiet || give_up "the program is not quiet while it counts"

before=$(audio_bytes)
start_ms=$(e2e_now_ms)
mapfile -t typed < <(yes x | head -200)
xdotool key --delay 0 "${typed[@]}"
last_bytes=$before last_change_ms=$start_ms
wait_until "$e2e_patience_s" quiet || true
quiet_after_ms=$((last_change_ms - start_ms))
# The sound heard since, in ms: the device is paused between tones, so the file holds the clicks
# close together, each a little longer than its 100 ms (the disk driver writes faster than real
# time, and the fades add a little).
heard_ms=$(python3 - "$SDL_DISKAUDIOFILE" "$before" <<'EOF'
import array, sys
samples = array.array("h")
with open(sys.argv[1], "rb") as f:
    f.seek(int(sys.argv[2]))
    samples.frombytes(f.read())
print(sum(1 for s in samples if s != 0) // 48)
EOF
)
# The key taken at once and fifteen that waited, each with its click, and the bell of the keys
# refused: 2.5 s of sound here; 200 answers would be 30 s. The program is idle again within 3 s
# (keys queued without end took 28 s), and the audio stops growing a second later, when the
# speaker closes its idle device: 3.5 s here at -O0 with the sanitizers, on 2 busy cores too.
if ((heard_ms >= 100 && heard_ms <= 3000)); then
  pass "200 keys typed ahead: ${heard_ms} ms of clicks heard, about sixteen answers"
else
  fail "200 keys typed ahead: ${heard_ms} ms of clicks heard, not about sixteen answers"
fi
if ((quiet_after_ms <= 4000)); then
  pass "200 keys typed ahead: quiet again ${quiet_after_ms} ms after them"
else
  fail "200 keys typed ahead: quiet again only ${quiet_after_ms} ms after them"
fi

keys Escape
expect_exit 2 "ESC after 200 keys typed ahead"
