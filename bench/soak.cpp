// Soak of the countdown screen in the scripted world: days of virtual time and tens of thousands
// of two-minute runs (flashing ticks, the warning at 1 minute), stopped by keys at random moments
// or left to time up, reset, with the calendar clock moved both while counting and while waiting.
//
// Checks, and prints as figures: the readout shows exactly the right time at every minute
// boundary (its pixels against the text drawn alone on a clean screen), the time text follows
// the calendar clock at every update, the run number counts on and starts again at 1 after
// 32767 (its pixels checked at chosen numbers), every cue keeps its length, and the heap does
// not grow. Exits 1 on any fault.
//
//   soak [--days D | --hours H] [--first-run N] [--seed S]   (default: 30 days from run 1)
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "colors.h"
#include "countdown.h"
#include "graphics.h"
#include "machine.h"
#include "presenter.h"
#include "program_flow.h"
#include "scripted.h"
#include "time_display.h"
#include "timer.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif
#ifdef SOAK_ASAN
// From the sanitizer runtime; gcc ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int64_t second_ms = 1000;
constexpr int32_t run_seconds = 120;
constexpr int16_t warn_minute = 1;
// Near the signed 32-bit wrap of the seconds in 2038, so that long soaks cross it.
constexpr int64_t start_calendar_second = (int64_t{1} << 31) - int64_t{15} * 86'400;

struct region {
  int x0, y0, x1, y1;
};
constexpr region readout = {220, 290, 500, 360};
constexpr region run_number_place = {260, 434, 372, 472};

size_t heap_in_use() {
#ifdef SOAK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// What the world itself keeps growing: its recording of every tone and every state of the count.
size_t heap_of_the_world() {
  return scripted::tones().capacity() * sizeof(scripted::tone) +
         scripted::runs().capacity() * sizeof(scripted::run_report);
}

long peak_rss_kb() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A region of the screen as it shows, colour 0 being the background.
struct snapshot {
  std::vector<uint8_t> shown;
  bool operator==(const snapshot&) const = default;
};

snapshot take(const region& r) {
  const pc::machine& m = pc::the_machine();
  snapshot s;
  s.shown.reserve(static_cast<size_t>(r.x1 - r.x0 + 1) * static_cast<size_t>(r.y1 - r.y0 + 1));
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) {
      const uint8_t c = m.framebuffer[y][x];
      s.shown.push_back(c == 0 ? m.background_color : c);
    }
  }
  return s;
}

std::string time_text(int32_t remaining) {
  char text[32];
  const int32_t r = remaining % 3600;
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", remaining / 3600, r / 60, r % 60);
  return text;
}

std::string run_number_text(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", n);
  return text;
}

// Texts drawn alone on a clean countdown screen, as the program draws them.
snapshot fresh_readout(const std::string& text) {
  scripted::begin(start_calendar_second);
  open_graphics(countdown_background);
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, time_charsize);
  pc::settextjustify(pc::LEFT_TEXT, pc::TOP_TEXT);
  pc::setcolor(12);
  pc::outtextxy(time_x, time_y, text.c_str());
  return take(readout);
}

snapshot fresh_run_number(const std::string& text) {
  scripted::begin(start_calendar_second);
  open_graphics(countdown_background);
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 1);
  pc::settextjustify(pc::CENTER_TEXT, pc::TOP_TEXT);
  pc::setcolor(2);
  pc::outtextxy(316, 440, text.c_str());
  return take(run_number_place);
}

// The timeline the script is built on, worked out ahead as the program will live it. Moves are
// added in the order of their times.
struct plan {
  std::vector<std::pair<int64_t, int64_t>> moves;  // at, by (ms)
  std::vector<int64_t> moved_by;                   // the sum of the moves up to each
  void move(int64_t at, int64_t by) {
    moves.push_back({at, by});
    moved_by.push_back((moved_by.empty() ? 0 : moved_by.back()) + by);
  }
  int64_t calendar_ms_at(int64_t at) const {
    const auto after = std::upper_bound(moves.begin(), moves.end(), at,
                                        [](int64_t t, const auto& m) { return t < m.first; });
    const auto count = after - moves.begin();
    return start_calendar_second * second_ms + at + (count == 0 ? 0 : moved_by[count - 1]);
  }
};

int64_t floor_second(int64_t ms) {
  return pc::floor_div(ms, second_ms);
}

struct figures {
  int64_t runs = 0, stops = 0, time_ups = 0, resets = 0;
  int64_t counting_moves = 0, waiting_moves = 0;
  int64_t updates_checked = 0, boundaries_checked = 0, run_numbers_checked = 0;
  int64_t faults = 0;
};

struct options {
  int64_t hours = int64_t{30} * 24;
  int first_run = 0;
  uint32_t seed = 1;
};

options parse(int argc, char** argv) {
  options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--days") {
      o.hours = 24 * std::stoll(argv[i + 1]);
    } else if (name == "--hours") {
      o.hours = std::stoll(argv[i + 1]);
    } else if (name == "--first-run") {
      o.first_run = std::stoi(argv[i + 1]);
    } else if (name == "--seed") {
      o.seed = static_cast<uint32_t>(std::stoll(argv[i + 1]));
    } else {
      std::fprintf(stderr, "usage: soak [--days D | --hours H] [--first-run N] [--seed S]\n");
      std::exit(64);
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const options opt = parse(argc, argv);
  const auto real_start = std::chrono::steady_clock::now();
  figures f;
  auto fault = [&f](const std::string& what) {
    if (++f.faults <= 20) std::printf("FAULT at %s\n", what.c_str());
  };

  std::map<std::string, snapshot> readouts;
  for (int32_t r : {120, 119, 60, 59, 0}) readouts[time_text(r)] = fresh_readout(time_text(r));
  std::map<int, snapshot> run_numbers;
  for (int n : {1, 2, 3, 9, 10, 11, 99, 100, 101, 999, 1000, 1001, 9999, 10000, 32766, 32767})
    run_numbers[n] = fresh_run_number(run_number_text(n));
  for (int n = 1000; n <= 32000; n += 1000) run_numbers[n] = fresh_run_number(run_number_text(n));

  // The script: each run starts 200 ms (two clicks) after the key that reset the one before.
  std::mt19937 random(opt.seed);
  auto uniform = [&random](int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random);
  };
  plan p;
  struct key_event {
    int64_t at;
    uint8_t code;
  };
  std::vector<key_event> keys;
  std::vector<int64_t> stop_resets;  // when the readout is wiped until the next run draws it
  std::vector<int64_t> resets;       // when each reset key is read, in order
  const int64_t end_of_soak = opt.hours * 3'600'000;
  int64_t run_start = 0;
  int64_t start_ms = 0;  // when the run's count began
  int64_t far_s = 0;     // how far the waiting moves have taken the clock, in seconds
  auto waiting_move = [&](int64_t from, int64_t to) {
    if (to - from < 400 || uniform(0, 2) != 0) return;
    const int64_t at = uniform(from + 150, to - 150);
    // Hours to years either way, and now and then across a wrap of the 32-bit seconds; steered
    // back toward the start so the calendar stays within a few years of it.
    int64_t by_s = uniform(1, 3) == 1 ? uniform(1, 400) * 86'400 : uniform(1, 86'400);
    if (uniform(0, 20) == 0) by_s = int64_t{1} << 32;
    if (far_s > 0 || (far_s == 0 && uniform(0, 1) == 0)) by_s = -by_s;
    far_s += by_s;
    p.move(at, by_s * second_ms);
    ++f.waiting_moves;
  };
  while (true) {
    const int64_t start_second = floor_second(p.calendar_ms_at(start_ms));
    const int64_t up_calendar_ms = (start_second + run_seconds) * second_ms;
    const bool last = run_start > end_of_soak;
    if (uniform(1, 4) <= 3 || last) {
      int64_t latest = up_calendar_ms - p.calendar_ms_at(run_start) - 1500;
      if (uniform(0, 2) != 0) latest = std::min<int64_t>(latest, 10'000);
      const int64_t stop = run_start + uniform(300, std::max<int64_t>(400, latest));
      const int64_t reset = stop + uniform(300, 5000);
      keys.push_back({stop, ' '});
      waiting_move(stop + 100, reset);
      keys.push_back({reset, last ? uint8_t{27} : uint8_t{'r'}});
      if (last) break;
      stop_resets.push_back(reset);
      resets.push_back(reset);
      ++f.stops;
      run_start = reset + 200;
      start_ms = reset;
    } else {
      // Moved to a whole second's middle, landing on 59 or 1:59 left, so that the whole text is
      // erased and the readout stays exact.
      if (uniform(0, 1) == 0) {
        int64_t at = run_start + uniform(1000, 100'000);
        at += (500 - p.calendar_ms_at(at) % 1000 + 1000) % 1000;
        const int64_t now_second = floor_second(p.calendar_ms_at(at));
        const int64_t left = start_second + run_seconds - now_second;
        if (left > 2 && left % 60 != 59) {
          const int64_t land = uniform(0, 1) == 0 ? 59 : 119;
          p.move(at, (left - land) * second_ms);
          ++f.counting_moves;
        }
      }
      // The run times up in the first pass of its last second.
      int64_t up = run_start;
      while (p.calendar_ms_at(up) < up_calendar_ms) {
        up += std::max<int64_t>(1, up_calendar_ms - p.calendar_ms_at(up));
      }
      const int64_t reset = up + uniform(400, 8000);
      waiting_move(up + 300, reset);
      keys.push_back({reset, 'r'});
      resets.push_back(reset);
      ++f.time_ups;
      run_start = reset + 200;
      start_ms = reset;
    }
  }
  const int64_t esc_at = keys.back().at;

  scripted::begin(start_calendar_second);
  for (const key_event& k : keys) scripted::key_at(k.at, k.code);
  for (const auto& [at, by] : p.moves) scripted::clock_move_at(at, by);
  scripted::end_at(esc_at + 60 * second_ms);
  std::memset(shown_run_number, 0, sizeof shown_run_number);

  timer_state state = {};
  state.minutes = run_seconds / 60;
  state.total_seconds = state.reset_seconds = run_seconds;
  state.flash_ticks = 1;
  state.warn_enabled = 1;
  state.warn_minutes = warn_minute;
  state.run_number = static_cast<int16_t>(opt.first_run);

  int expected_run = opt.first_run;
  int16_t last_run_number = state.run_number;
  std::string last_shown;
  size_t next_reset = 0, next_stop_reset = 0;
  bool counting_started = false;
  int64_t count_start_second = 0;
  size_t heap_at_day_1 = 0, heap_most = 0;
  constexpr int64_t sample_every_ms = int64_t{6} * 3'600'000;
  int64_t next_sample = sample_every_ms;
  std::vector<size_t> daily_heap;

  scripted::on_present([&] {
    const int64_t now = scripted::elapsed_ms();
    if (!counting_started) {
      counting_started = true;
      count_start_second = floor_second(scripted::calendar_ms());
    }
    while (next_reset < resets.size() && resets[next_reset] <= now) {
      count_start_second = floor_second(p.calendar_ms_at(resets[next_reset]));
      ++next_reset;
      ++f.resets;
    }
    while (next_stop_reset + 1 < stop_resets.size() && stop_resets[next_stop_reset + 1] <= now)
      ++next_stop_reset;
    // After a stop the readout is wiped until the next run draws it, two clicks later; the text
    // drawn at a reset stands for the full length, not for the clock.
    const bool just_reset = next_reset > 0 && now < resets[next_reset - 1] + 300;
    const bool wiped = next_stop_reset < stop_resets.size() &&
                       stop_resets[next_stop_reset] <= now &&
                       now < stop_resets[next_stop_reset] + 200;

    if (state.run_number != last_run_number) {
      last_run_number = state.run_number;
      expected_run = expected_run == INT16_MAX ? 1 : expected_run + 1;
      ++f.runs;
      if (state.run_number != expected_run || shown_run_number != run_number_text(expected_run)) {
        fault("run " + std::to_string(expected_run) + ": shows " + shown_run_number);
      }
      const auto known = run_numbers.find(expected_run);
      if (known != run_numbers.end()) {
        ++f.run_numbers_checked;
        if (!(take(run_number_place) == known->second))
          fault("run number " + std::to_string(expected_run) + ": its pixels");
      }
    }

    const std::string shown = state.shown_time;
    if (shown != last_shown && !wiped) {
      last_shown = shown;
      ++f.updates_checked;
      const int64_t left = count_start_second + run_seconds - floor_second(scripted::calendar_ms());
      if (!just_reset && shown != time_text(static_cast<int32_t>(left))) {
        fault(std::to_string(now) + " ms: shows " + shown + ", the clock says " +
              time_text(static_cast<int32_t>(left)));
      }
      const auto known = readouts.find(shown);
      if (known != readouts.end()) {
        ++f.boundaries_checked;
        if (!(take(readout) == known->second))
          fault(std::to_string(now) + " ms: the readout of " + shown + " is not clean");
      }
    }

    if (now >= next_sample) {
      next_sample += sample_every_ms;
      const size_t heap = heap_in_use() - heap_of_the_world();
      daily_heap.push_back(heap);
      if (daily_heap.size() == 1) heap_at_day_1 = heap;
      heap_most = std::max(heap_most, heap);
    }
  });

  const scripted::outcome how = scripted::run([&state] { run_countdown_screen(state); });
  scripted::on_present(nullptr);
  if (how.how != scripted::ending::exit || how.exit_code != 2)
    fault("the end: " + scripted::describe(how));

  int64_t warnings = 0;
  for (const scripted::tone& t : scripted::tones()) {
    const int64_t length = t.hz == 900   ? 100
                           : t.hz == 700 ? 165
                           : t.hz == 450 ? 110
                           : t.hz == 42  ? 330
                           : t.hz == 34  ? 220
                                         : -1;
    if (t.hz == 42) ++warnings;
    if (length < 0 || t.length_ms > length || t.length_ms < 0) {
      fault("a tone of " + std::to_string(t.hz) + " Hz for " + std::to_string(t.length_ms) + " ms");
    }
  }
  if (f.runs != f.stops + f.time_ups + 1) fault("runs do not add up");

  const double real_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - real_start).count();
  std::printf("soak: %.1f hours of virtual time in %.1f s\n",
              static_cast<double>(scripted::elapsed_ms()) / 3.6e6, real_s);
  std::printf(
      "soak: %lld runs (run numbers %d to %d, %s), %lld stopped, %lld timed up, %lld resets\n",
      static_cast<long long>(f.runs), opt.first_run + 1, expected_run,
      opt.first_run + f.runs > INT16_MAX ? "started again at 1 after 32767" : "no wrap",
      static_cast<long long>(f.stops), static_cast<long long>(f.time_ups),
      static_cast<long long>(f.resets));
  std::printf(
      "soak: clock moves: %lld while counting, %lld while waiting (hours to years, and "
      "across the 32-bit wrap)\n",
      static_cast<long long>(f.counting_moves), static_cast<long long>(f.waiting_moves));
  std::printf(
      "soak: %lld updates checked against the clock, %lld minute boundaries and %lld run "
      "numbers checked pixel for pixel, %zu tones (%lld warnings)\n",
      static_cast<long long>(f.updates_checked), static_cast<long long>(f.boundaries_checked),
      static_cast<long long>(f.run_numbers_checked), scripted::tones().size(),
      static_cast<long long>(warnings));
  if (!daily_heap.empty()) {
    std::printf(
        "soak: heap in use by the program: %zu bytes after 6 hours, at most %zu, %zu at the "
        "end (%zu samples); peak RSS %ld kB\n",
        heap_at_day_1, heap_most, daily_heap.back(), daily_heap.size(), peak_rss_kb());
    if (heap_most > heap_at_day_1 + size_t{64} * 1024) fault("the heap grew");
  }
  std::printf("soak: %lld faults\n", static_cast<long long>(f.faults));
  return f.faults == 0 ? 0 : 1;
}
