// The checks of the clock-set test (clock_set_e2e.sh), made from outside the real program while
// tests/e2e/clock_shim.cpp moves the calendar clock it reads (SIGUSR1: the readings only; SIGUSR2:
// with the system's word of a set clock).
//
//   clock_set_check readout <pid> <step s> x11
//   clock_set_check readout <pid> <step s> tmux <socket> <target>
//     While a run counts with nothing else on the screen changing, sets the clock back by the
//     step just after a new second shows. Without word of it, the screen must show at the next
//     calendar second the picture of step - 1 seconds before; with word of it, the picture of
//     step seconds before, at once.
//   clock_set_check cue <pid> <recording> <length ms>
//     Waits for the first sound in the recording (SDL's disk audio: 16-bit mono at 48 kHz), sets
//     the clock back (SIGUSR2) a few times while it sounds, and checks that it lasted its length.
//     The sound is the time-up chime of a 0-minute run, which comes only when the run's first
//     look at the clock falls in the second the run started in; on a busy machine it may not,
//     and the count goes on below zero. While nothing sounds, the clock is set back (SIGUSR1)
//     now and then by more than it has counted below zero, so the count comes down through
//     00:00:00 again.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto look_interval = milliseconds(20);
constexpr auto longest_second = milliseconds(2500);  // a second on a busy machine
constexpr int settle_looks = 10;
constexpr int attempts = 3;
constexpr uint32_t audio_rate = 48000;
constexpr int cue_moves = 3;
constexpr auto between_moves = milliseconds(30);
constexpr int64_t settled_ms = 500;
constexpr auto longest_cue_wait = std::chrono::seconds(45);
// Each catch-up sets the clock back by more than the time between catch-ups, so that a count
// below zero climbs and then counts down through 00:00:00 before the next one.
constexpr auto between_catch_ups = std::chrono::seconds(8);
constexpr int catch_up_moves = 4;  // 12 s back with the test's 3 s step

int64_t ms_since(steady::time_point t) {
  return std::chrono::duration_cast<milliseconds>(steady::now() - t).count();
}

// What the screen shows, reduced to a hash of its pixels or cells.
using screen_source = std::function<size_t()>;

screen_source x11_screen() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the X display\n");
    std::exit(1);
  }
  return [display] {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes a;
    XGetWindowAttributes(display, root, &a);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image == nullptr) return size_t{0};
    const size_t hash = std::hash<std::string_view>{}(std::string_view(
        image->data, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(a.height)));
    XDestroyImage(image);
    return hash;
  };
}

screen_source tmux_screen(const std::string& socket, const std::string& target) {
  const std::string command = "tmux -L '" + socket + "' capture-pane -p -e -t '" + target + "'";
  return [command] {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return size_t{0};
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
    pclose(pipe);
    return std::hash<std::string>{}(text);
  };
}

// The pictures the screen has shown, one entry per change.
struct screen_history {
  screen_source look;
  std::vector<size_t> shown;

  // What the screen shows once it holds still for a look: a look that falls while a picture is
  // being drawn (a busy machine can stretch that) would match no picture of the count.
  size_t settled_look() {
    size_t seen = look();
    for (int looks = 0; looks < settle_looks; ++looks) {
      std::this_thread::sleep_for(look_interval);
      const size_t again = look();
      if (again == seen) break;
      seen = again;
    }
    return seen;
  }

  // Waits for the screen to change, up to the limit.
  bool next_change(steady::duration limit) {
    const steady::time_point give_up = steady::now() + limit;
    do {
      const size_t now = settled_look();
      if (shown.empty() || now != shown.back()) {
        shown.push_back(now);
        if (shown.size() > 1) return true;
      }
      std::this_thread::sleep_for(look_interval);
    } while (steady::now() < give_up);
    return false;
  }

  // How many seconds of the count back the screen showed what it shows now, one change a
  // second; 0 if not among the last few.
  int seconds_back(int within) const {
    const size_t n = shown.size();
    for (size_t k = 2; k <= static_cast<size_t>(within) + 1 && k < n; ++k) {
      if (shown[n - 1 - k] == shown.back()) return static_cast<int>(k) - 1;
    }
    return 0;
  }
};

// Sets the clock back just after a new second shows and reports what the screen shows next: the
// time of how many seconds before, and how long after the move; gives that number of seconds,
// -1 when the screen did not change.
int set_back_and_look(screen_history& h, pid_t pid, int signal_number, int step) {
  for (int i = 0; i <= step; ++i) {
    if (!h.next_change(longest_second)) {
      std::fprintf(stderr, "the count does not move on the screen\n");
      std::exit(1);
    }
  }
  kill(pid, signal_number);
  const steady::time_point moved = steady::now();
  const char* how =
      signal_number == SIGUSR1 ? "with no word of it" : "with the system's word of it";
  if (!h.next_change(longest_second)) {
    std::printf("set back %d s %s: the screen did not change for %lld ms\n", step, how,
                static_cast<long long>(ms_since(moved)));
    return -1;
  }
  const int64_t after_ms = ms_since(moved);
  const int back = h.seconds_back(step + 1);
  std::printf("set back %d s %s: %lld ms later the screen showed the time of %d s before\n", step,
              how, static_cast<long long>(after_ms), back);
  return back;
}

int check_readout(pid_t pid, int step, screen_source look) {
  screen_history h{std::move(look), {}};
  int failures = 0;

  if (set_back_and_look(h, pid, SIGUSR1, step) != step - 1) {
    std::fprintf(stderr, "  expected the time of %d s before, at the next second\n", step - 1);
    ++failures;
  }

  // A busy machine may let the next second pass before the program is told; it then shows
  // step - 1, and the move is tried again.
  int announced = 0;
  for (int attempt = 0; attempt < attempts && announced != step; ++attempt) {
    announced = set_back_and_look(h, pid, SIGUSR2, step);
  }
  if (announced != step) {
    std::fprintf(stderr, "  expected the time of %d s before, at once\n", step);
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}

std::vector<int16_t> samples_of(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
  return samples;
}

// The first stretch of sound in the samples, in milliseconds: from its first sound to the last
// before a gap of silence, or before the end.
int64_t first_sound_ms(const std::vector<int16_t>& samples) {
  constexpr size_t gap = audio_rate / 100;
  size_t i = 0;
  while (i < samples.size() && samples[i] == 0) ++i;
  const size_t start = i;
  size_t end = i;
  for (; i < samples.size() && i - end < gap; ++i) {
    if (samples[i] != 0) end = i + 1;
  }
  return static_cast<int64_t>((end - start) * 1000 / audio_rate);
}

off_t size_of(const char* path) {
  struct stat s {};
  return stat(path, &s) == 0 ? s.st_size : 0;
}

bool has_sound(const char* path) {
  for (int16_t sample : samples_of(path)) {
    if (sample != 0) return true;
  }
  return false;
}

int check_cue(pid_t pid, const char* recording, int64_t length_ms) {
  const steady::time_point give_up = steady::now() + longest_cue_wait;
  steady::time_point next_catch_up = steady::now() + between_catch_ups;
  int catch_ups = 0;
  while (!has_sound(recording)) {
    if (steady::now() > give_up) {
      std::fprintf(stderr, "no sound in %s after %d catch-ups\n", recording, catch_ups);
      return 1;
    }
    if (steady::now() > next_catch_up) {
      for (int i = 0; i < catch_up_moves; ++i) {
        kill(pid, SIGUSR1);
        std::this_thread::sleep_for(between_moves);
      }
      ++catch_ups;
      next_catch_up = steady::now() + between_catch_ups;
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  if (catch_ups > 0) {
    std::printf("the run went on below zero; the chime came after %d catch-ups\n", catch_ups);
  }
  for (int i = 0; i < cue_moves; ++i) {
    kill(pid, SIGUSR2);
    std::this_thread::sleep_for(between_moves);
  }
  // Once the cue is over the speaker pauses its device, and the recording stops growing.
  off_t size = size_of(recording);
  steady::time_point grew = steady::now();
  while (ms_since(grew) < settled_ms && steady::now() < give_up) {
    std::this_thread::sleep_for(look_interval);
    if (size_of(recording) != size) {
      size = size_of(recording);
      grew = steady::now();
    }
  }
  const int64_t heard_ms = first_sound_ms(samples_of(recording));
  std::printf("a cue of %lld ms with the clock set back %d times while it sounded: %lld ms\n",
              static_cast<long long>(length_ms), cue_moves, static_cast<long long>(heard_ms));
  // The disk driver writes a little faster than real time, and the fades add a little.
  const double ratio = static_cast<double>(heard_ms) / static_cast<double>(length_ms);
  return ratio > 0.8 && ratio < 1.25 ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: clock_set_check readout <pid> <step s> x11 | tmux <socket> <target>\n"
               "       clock_set_check cue <pid> <recording> <length ms>\n");
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return usage();
  const std::string command = argv[1];
  const auto pid = static_cast<pid_t>(std::stoi(argv[2]));
  if (command == "cue") return check_cue(pid, argv[3], std::stoll(argv[4]));
  if (command != "readout") return usage();
  const int step = std::stoi(argv[3]);
  const std::string source = argv[4];
  if (source == "x11") return check_readout(pid, step, x11_screen());
  if (source == "tmux" && argc == 7) return check_readout(pid, step, tmux_screen(argv[5], argv[6]));
  return usage();
}
