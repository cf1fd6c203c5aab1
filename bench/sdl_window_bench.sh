#!/usr/bin/env bash
# What the program costs in a window while a run counts. It starts the real program (a Release
# build) full-screen on an Xvfb screen with openbox as window manager, types its way through the
# title and the prompt with xdotool to a five-minute run, lets it settle, then measures over
# BENCH_SECONDS (60 by default):
#   - CPU time of the process, in % of one core;
#   - wake-ups: voluntary context switches of all its threads per second (the involuntary ones
#     beside them: those depend on the machine's load);
#   - how long after each calendar second the new second is on the screen, from the X server's
#     DAMAGE timestamps (bench/damage_watch.cpp);
#   - resident memory at the end, and its peak.
# Each configuration is a way of running the same binary:
#   startup the time from starting the process to the title screen on the screen, over
#           BENCH_STARTS starts (10 by default) with the PulseAudio server and as many with no
#           audio device: the first change of the screen and the last before the title's
#           two-second wait ends, from the X server's DAMAGE timestamps (damage_watch --start).
#           With BENCH_COMPARE set to another build, that one starts in turn with this one, so
#           that both meet the machine in the same state.
#   window  the program as it is (the X server scales the picture), with no audio device
#   floor   as "window", beside xclock -digital -update 1 on an Xvfb of its own over the same
#           FLOOR_SECONDS (40 by default): wake-ups, memory and CPU of each and of each X server,
#           CPU from the scheduler's nanoseconds, and their ratios
#   framebuffer  the window's own framebuffer instead, the way of a server without Render
#           (SDL_FRAMEBUFFER_ACCELERATION=0)
#   gl      the window's pixels through an OpenGL renderer instead (SDL_FRAMEBUFFER_ACCELERATION)
#   pulse   as "window", with a PulseAudio server (a private one with a null sink) to play to
#   disk    as "window", with SDL's disk audio driver writing to /dev/null
#   wayland on Weston's headless backend (1920 x 1080, no X server), no audio device; keys come
#           through the Wayland test's Weston module (weston_keys), and the new second is not timed
#   mutter  on GNOME's compositor, mutter nested on an Xvfb screen of its own (1920 x 1080), no
#           audio device; keys through xdotool into mutter's window, the new second not timed
# On Wayland no decoration plugin is loaded (a plugin is the desktop's), and the memory besides
# the shared-memory buffers the compositor reads is printed too.
# Then bench/speaker_latency.cpp times the speaker's calls on the PulseAudio server.
# The program and these helpers are CMake targets of a Release build in the build dir; the X
# servers, openbox, the windows and screens waited for and the waits are those of the tests
# (tests/e2e/e2e_lib.sh).
# Usage: bench/sdl_window_bench.sh [build dir] [configuration...]   (default: all of them)
# BENCH_PROGRAM measures another build of the program instead (an older one, say).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
shift || true
configurations=("$@")
((${#configurations[@]})) || configurations=(startup window floor framebuffer gl pulse disk wayland mutter)
seconds=${BENCH_SECONDS:-60}
starts=${BENCH_STARTS:-10}
title_watch_ms=1500
settle_s=3

# shellcheck source=tests/e2e/e2e_lib.sh
source "$root/tests/e2e/e2e_lib.sh"

for configuration in "${configurations[@]}"; do
  case $configuration in
    startup | window | floor | framebuffer | gl | pulse | disk | wayland | mutter) ;;
    *) cannot_go_on "unknown configuration $configuration" ;;
  esac
done

"$root/tools/install-deps" "$root/tools/deps/build.txt" "$root/tools/deps/test.txt" \
  "$root/tools/deps/bench.txt" >/dev/null
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVQ_SANITIZE=OFF -DVQ_TESTS=OFF \
  -DVQ_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target vestrel-quadrin damage_watch speaker_latency weston_keys >/dev/null
damage_watch=$build/bench/damage_watch
speaker_latency=$build/bench/speaker_latency
weston_keys=$build/weston_keys.so
program=${BENCH_PROGRAM:-$build/vestrel-quadrin}

work=$(mktemp -d)
trap 'stop_all; rm -rf "$work"' EXIT
program_pid=

start_x_session 1920x1080
program_display=$DISPLAY
program_xvfb_pid=$e2e_xvfb_pid

# A sound server of our own, so that the figures do not depend on the desktop's.
pulse_dir=$work/pulse
mkdir -m 700 "$pulse_dir"
XDG_RUNTIME_DIR=$pulse_dir pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  -L module-null-sink -L module-native-protocol-unix >"$work/pulse.log" 2>&1 &
pulse_pid=$!
stop_at_exit process "$pulse_pid"
pulse_listens() { [[ -S $pulse_dir/pulse/native ]] || e2e_pid_gone "$pulse_pid"; }
wait_until "$e2e_patience_s" pulse_listens
[[ -S $pulse_dir/pulse/native ]] ||
  cannot_go_on "PulseAudio did not start: $(tail -1 "$work/pulse.log")"

# The screens are told apart by their backgrounds, the picture scaled by 2 to 1280 x 960: the
# countdown screen's white is most of it.
countdown_pixels=FFFFFF:600000
title_pixels=55FFFF:600000
program_gone() { e2e_pid_gone "$program_pid"; }
shows_or_gone() { "$@" || program_gone; }
# wait_for_screen WHAT CHECK COLOURS: waits until the screen shows the colours, the program still
# running.
wait_for_screen() {
  local what=$1
  shift
  if ! wait_until "$e2e_patience_s" shows_or_gone "$@" || program_gone; then
    cannot_go_on "$what did not show: $(tail -3 "$work/program.log")"
  fi
}

ticks_per_second=$(getconf CLK_TCK)

# Voluntary and involuntary context switches of all threads of a process (the program's unless
# told).
switches() {
  cat /proc/"${1:-$program_pid}"/task/*/status 2>/dev/null |
    awk '/^voluntary_ctxt_switches/ {v += $2} /^nonvoluntary_ctxt_switches/ {n += $2} END {print v, n}'
}
# CPU time of all threads of a process in nanoseconds, as the scheduler counts it: the clock
# ticks of /proc/PID/stat are too coarse for a process that runs a millisecond a second.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {print ns}'; }
status_kb() { awk -v key="$1:" '$1 == key {print $2}' "/proc/${2:-$program_pid}/status"; }

# Starts the program on the X screen and types its way to a counting run; the program reads
# keys typed ahead, as a PC's keyboard buffer keeps them.
window=
start_on_x11() {
  env "$@" "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
  window=$(program_window "$program_pid") ||
    cannot_go_on "the program's window did not show: $(tail -3 "$work/program.log")"
  activate_window "$window" || cannot_go_on "the program's window never had the focus"
  xdotool key --delay 100 space 5 Return n n space
  wait_for_screen "the countdown screen" x_shows "$countdown_pixels"
}

# The same on Weston's headless backend (started on first use), keys through the test's module.
# Keys reach the program once its window is shown and has the keyboard, so the title is waited
# for in Weston's output, read back by weston-screenshooter (hence --debug).
wayland_dir=$work/wayland
wayland_socket=wayland-vq-bench-$$
wayland_pid=
wayland_key() {
  printf '%s 1\n%s 0\n' "$1" "$1" >"$wayland_dir/keys.fifo"
  sleep 0.1
}
weston_listens() { [[ -S $wayland_dir/$wayland_socket ]] || e2e_pid_gone "$wayland_pid"; }
# wayland_shows RRGGBB:LEAST...: whether Weston's output holds at least LEAST pixels of the colour.
wayland_shows() {
  local shots=$wayland_dir/shots
  rm -rf "$shots"
  mkdir "$shots"
  (cd "$shots" && XDG_RUNTIME_DIR=$wayland_dir WAYLAND_DISPLAY=$wayland_socket \
    weston-screenshooter >/dev/null 2>&1) || return 1
  colours_hold "$(image_colours "$shots"/*.png)" "$@"
}
start_on_wayland() {
  if [[ -z $wayland_pid ]]; then
    mkdir -m 700 "$wayland_dir"
    mkfifo "$wayland_dir/keys.fifo"
    XDG_RUNTIME_DIR=$wayland_dir WESTON_KEYS_FIFO=$wayland_dir/keys.fifo weston \
      --backend=headless-backend.so --use-pixman --width=1920 --height=1080 \
      --socket="$wayland_socket" --no-config --debug --idle-time=0 --modules="$weston_keys" \
      >"$work/weston.log" 2>&1 &
    wayland_pid=$!
    stop_at_exit process "$wayland_pid"
    wait_until "$e2e_patience_s" weston_listens
    [[ -S $wayland_dir/$wayland_socket ]] ||
      cannot_go_on "Weston did not start: $(tail -1 "$work/weston.log")"
  fi
  env -u DISPLAY XDG_RUNTIME_DIR="$wayland_dir" WAYLAND_DISPLAY="$wayland_socket" \
    LIBDECOR_PLUGIN_DIR="$no_plugins" "$@" "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
  wait_for_screen "the title screen on Weston" wayland_shows "$title_pixels"
  # space 5 Return n n space, in Linux key codes
  for key in 57 6 28 49 49 57; do wayland_key "$key"; done
  wait_for_screen "the countdown screen on Weston" wayland_shows "$countdown_pixels"
}

# The same on mutter nested on an Xvfb screen of its own (started on first use), with a session
# bus of its own; the screens are read from that Xvfb screen, which mutter's window fills.
mutter_dir=$work/mutter
mutter_socket=wayland-vq-bench-mutter-$$
mutter_display=
no_plugins=$work/no-plugins
mkdir "$no_plugins"
mutter_listens() { [[ -S $mutter_dir/$mutter_socket ]] || e2e_pid_gone "$mutter_pid"; }
bus_listens() { [[ -S $mutter_dir/bus ]]; }
mutter_window_shows() { xwininfo -root -children 2>/dev/null | grep -q '"mutter":'; }
mutter_shows() { DISPLAY=$mutter_display x_shows "$@"; }
start_on_mutter() {
  if [[ -z $mutter_display ]]; then
    mkdir -m 700 "$mutter_dir"
    start_xvfb "$mutter_dir" 1920x1080 ||
      cannot_go_on "Xvfb did not start: $(tail -1 "$mutter_dir/xvfb.log")"
    mutter_display=$DISPLAY
    DISPLAY=$program_display
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$mutter_dir/bus" \
      >"$work/dbus.log" 2>&1 &
    stop_at_exit process $!
    wait_until "$e2e_patience_s" bus_listens || cannot_go_on "the session bus did not start"
    DISPLAY=$mutter_display XDG_RUNTIME_DIR=$mutter_dir \
      DBUS_SESSION_BUS_ADDRESS=unix:path=$mutter_dir/bus MUTTER_DEBUG_DUMMY_MODE_SPECS=1920x1080 \
      mutter --nested --wayland --no-x11 --wayland-display="$mutter_socket" >"$work/mutter.log" 2>&1 &
    mutter_pid=$!
    stop_at_exit process "$mutter_pid"
    wait_until "$e2e_patience_s" mutter_listens
    [[ -S $mutter_dir/$mutter_socket ]] ||
      cannot_go_on "mutter did not start: $(tail -1 "$work/mutter.log")"
    DISPLAY=$mutter_display wait_until "$e2e_patience_s" mutter_window_shows ||
      cannot_go_on "mutter's window did not show"
  fi
  env -u DISPLAY XDG_RUNTIME_DIR="$mutter_dir" WAYLAND_DISPLAY="$mutter_socket" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$mutter_dir/bus" LIBDECOR_PLUGIN_DIR="$no_plugins" "$@" \
    "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  stop_at_exit process "$program_pid"
  wait_for_screen "the title screen on mutter" mutter_shows "$title_pixels"
  DISPLAY=$mutter_display xdotool key --delay 100 space 5 Return n n space
  wait_for_screen "the countdown screen on mutter" mutter_shows "$countdown_pixels"
}

measure() {
  local name=$1 description=$2 display=$3
  shift 3
  echo "== $name: $description"
  "start_on_$display" "$@"
  sleep "$settle_s"

  local ticks0 ticks1 v0 n0 v1 n1
  ticks0=$(cpu_ticks "$program_pid")
  read -r v0 n0 < <(switches)
  # Wayland has no DAMAGE to time the new second by.
  if [[ $display == x11 ]]; then
    "$damage_watch" "$window" "$seconds" >"$work/damage.txt"
  else
    sleep "$seconds"
    echo "latency: not measured on Wayland" >"$work/damage.txt"
  fi
  ticks1=$(cpu_ticks "$program_pid")
  read -r v1 n1 < <(switches)
  local threads rss hwm shared
  threads=$(find "/proc/$program_pid/task" -mindepth 1 -maxdepth 1 | wc -l)
  rss=$(status_kb VmRSS)
  hwm=$(status_kb VmHWM)
  shared=$(status_kb RssShmem)
  stop_process "$program_pid"
  program_pid=

  awk -v t0="$ticks0" -v t1="$ticks1" -v hz="$ticks_per_second" -v s="$seconds" \
    -v v0="$v0" -v v1="$v1" -v n0="$n0" -v n1="$n1" -v threads="$threads" \
    -v rss="$rss" -v hwm="$hwm" -v shared="$shared" -v display="$display" 'BEGIN {
      printf "  threads:   %d\n", threads
      printf "  CPU:       %.3f %% of one core over %d s (target at most 0.5 %%)\n", 100 * (t1 - t0) / hz / s, s
      printf "  wake-ups:  %.2f voluntary per second (target at most %s), %.2f involuntary\n", (v1 - v0) / s, display == "x11" ? "3" : "1.2, as X11 counting full-screen", (n1 - n0) / s
      printf "  memory:    %.1f MB resident at the end, %.1f MB at most (target at most 40 MB)\n", rss / 1024, hwm / 1024
      if (display != "x11")
        printf "             %.1f MB besides the %.1f MB of shared memory (target at most 20 MB)\n", (rss - shared) / 1024, shared / 1024
    }'
  tail -1 "$work/damage.txt" | sed 's/^latency: /  new second: /; s/$/ (target median 5 ms, worst 20 ms)/'
}

# The window beside the floor of an X11 program, xclock redrawing its digits once a second, over
# the same FLOOR_SECONDS (40 by default). xclock has an X server of its own: on the program's,
# the full-screen window would hide it and the server would stop its updates. Nothing else
# watches either server, so that the servers' CPU is theirs and their clients' alone.
floor() {
  local floor_seconds=${FLOOR_SECONDS:-40}
  echo "== floor: the window full-screen beside xclock -digital -update 1, $floor_seconds s"
  mkdir "$work/xclock"
  start_xvfb "$work/xclock" 1920x1080 ||
    cannot_go_on "Xvfb did not start: $(tail -1 "$work/xclock/xvfb.log")"
  local clock_server=$e2e_xvfb_pid clock_display=$DISPLAY
  DISPLAY=$clock_display xclock -digital -update 1 >"$work/xclock.log" 2>&1 &
  local clock_pid=$!
  stop_at_exit process "$clock_pid"
  find_window --onlyvisible --class XClock >/dev/null || cannot_go_on "xclock did not show"
  DISPLAY=$program_display
  start_on_x11 SDL_AUDIODRIVER=none
  sleep "$settle_s"

  local -a pids=("$program_pid" "$clock_pid" "$program_xvfb_pid" "$clock_server")
  local -a before after
  local pid
  for pid in "${pids[@]}"; do before+=("$(cpu_ns "$pid") $(switches "$pid")"); done
  sleep "$floor_seconds"
  for pid in "${pids[@]}"; do after+=("$(cpu_ns "$pid") $(switches "$pid")"); done
  local threads rss clock_rss
  threads=$(find "/proc/$program_pid/task" -mindepth 1 -maxdepth 1 | wc -l)
  rss=$(status_kb VmRSS)
  clock_rss=$(status_kb VmRSS "$clock_pid")
  stop_process "$program_pid"
  program_pid=
  stop_process "$clock_pid"
  stop_process "$clock_server"

  # Each of the four: "ns voluntary involuntary" before, then after.
  printf '%s\n' "${before[@]}" "${after[@]}" |
    awk -v s="$floor_seconds" -v threads="$threads" -v rss="$rss" -v clock_rss="$clock_rss" '
      { ns[NR] = $1; v[NR] = $2 }
      function cpu(i) { return 100 * (ns[i + 4] - ns[i]) / 1e9 / s }
      function wakeups(i) { return (v[i + 4] - v[i]) / s }
      function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
      END {
        printf "  %-26s %10s %10s %10s\n", "", "window", "xclock", "ratio"
        printf "  %-26s %10d %10s\n", "threads", threads, "1"
        printf "  %-26s %10.2f %10.2f %10s (target at most 1.2)\n", "wake-ups per second",
          wakeups(1), wakeups(2), ratio(wakeups(1), wakeups(2))
        printf "  %-26s %10.1f %10.1f %10s (target at most 12 MB)\n", "resident memory, MB",
          rss / 1024, clock_rss / 1024, ratio(rss, clock_rss)
        printf "  %-26s %9.4f%% %9.4f%% %10s (target at most 1.2)\n", "CPU, of one core",
          cpu(1), cpu(2), ratio(cpu(1), cpu(2))
        printf "  %-26s %9.4f%% %9.4f%% %10s (target at most 2)\n", "its X server CPU",
          cpu(3), cpu(4), ratio(cpu(3), cpu(4))
        printf "  %-26s %10.2f %10.2f\n", "its X server wake-ups/s", wakeups(3), wakeups(4)
      }'
}

startup() {
  local -a programs=("$program")
  [[ -n ${BENCH_COMPARE:-} ]] && programs+=("$BENCH_COMPARE")
  echo "== startup: from starting the process to the title screen on the screen, $starts starts" \
    "of each, in turn"
  for ((i = 0; i < starts; i++)); do
    for p in "${programs[@]}"; do
      for sound in pulse none; do
        local -a sound_env=(XDG_RUNTIME_DIR="$pulse_dir")
        [[ $sound == none ]] && sound_env=(SDL_AUDIODRIVER=none)
        # start-up: first change F ms, whole screen W ms, last change L ms
        env "${sound_env[@]}" "$damage_watch" --start "$title_watch_ms" "$p" | tail -1 |
          awk -v name="$p" -v sound="$sound" '{print name, sound, $4, $12}'
      done
    done
  done | awk '
    { key = $1 " " $2; n[key]++; first[key, n[key]] = $3; title[key, n[key]] = $4; keys[key] = 1 }
    function sorted(v, key, count,   i, j, t) {
      for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++)
        if (v[key, j] < v[key, i]) { t = v[key, i]; v[key, i] = v[key, j]; v[key, j] = t }
    }
    END {
      for (key in keys) {
        c = n[key]; sorted(first, key, c); sorted(title, key, c)
        split(key, part, " ")
        printf "  %s, %s:\n", part[1], part[2] == "pulse" ? "PulseAudio" : "no audio device"
        printf "    title shown: median %d ms, quartiles %d and %d ms, best %d ms, worst %d ms\n",
          title[key, int((c + 1) / 2)], title[key, int((c + 3) / 4)], title[key, int((3 * c + 3) / 4)],
          title[key, 1], title[key, c]
        printf "    first change of the screen: median %d ms\n", first[key, int((c + 1) / 2)]
      }
      print "  (target: the title on the screen within 80 ms)"
    }'
}

for configuration in "${configurations[@]}"; do
  case $configuration in
    startup) startup ;;
    floor) floor ;;
    window) measure window "the X server scales the picture, no audio device" x11 SDL_AUDIODRIVER=none ;;
    framebuffer)
      measure framebuffer "the window's own framebuffer, no audio device" x11 \
        SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=none
      ;;
    wayland)
      measure wayland "Weston, shared-memory buffers of our own, no audio device" wayland \
        SDL_AUDIODRIVER=none
      ;;
    mutter)
      measure mutter "mutter, shared-memory buffers of our own, no audio device" mutter \
        SDL_AUDIODRIVER=none
      ;;
    gl)
      measure gl "an OpenGL renderer for the window's pixels, no audio device" x11 \
        SDL_FRAMEBUFFER_ACCELERATION=opengl SDL_AUDIODRIVER=none
      ;;
    pulse) measure pulse "the X server scales the picture, PulseAudio" x11 XDG_RUNTIME_DIR="$pulse_dir" ;;
    disk)
      measure disk "the X server scales the picture, SDL's disk audio" x11 \
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
      ;;
  esac
done

echo "== speaker on PulseAudio"
XDG_RUNTIME_DIR=$pulse_dir "$speaker_latency" 10
