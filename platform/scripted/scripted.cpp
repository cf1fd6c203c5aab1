/*
 * Runs a program against a virtual clock and a list of scheduled keys and clock moves, and records
 * what it does. begin resets the single world w and installs the presenter, so it comes before the
 * calls that schedule events or change settings. Under run, the program's waits reach wait_events,
 * which moves time on through advance_to and delivers the events that fall due. An ending is
 * thrown as a stop from inside a presenter call and becomes the outcome that run returns.
 */
#include "scripted.h"

#include <algorithm>
#include <utility>

#include "machine.h"
#include "presenter.h"

namespace scripted {

namespace {

constexpr int64_t us_per_ms = 1000;
constexpr int64_t us_per_second = 1000 * us_per_ms;
constexpr int64_t default_tail_us = int64_t{10} * 60 * us_per_second;

struct event {
  int64_t at_us;
  bool is_key;
  uint8_t code;
  int64_t by_us;
};

struct world {
  int64_t start_us = 0;  // the calendar clock at begin()
  int64_t elapsed_us = 0;
  int64_t offset_us = 0;  // sum of the clock moves so far
  std::vector<event> events;
  // Events before this index are delivered; the whole list stays sorted by at_us.
  size_t next_event = 0;
  bool end_given = false;
  int64_t end_us = 0;
  int64_t poll_step_us = us_per_ms;
  std::vector<tone> tones;
  std::vector<run_report> runs;
  int bells = 0;
  int presents = 0;
  uint64_t shown_version = 0;
  std::function<void()> observer;
};

world w;

// How the world stops the program: thrown through it, caught by run().
struct stop {
  ending how;
  int code;
};

// A clock move changes only offset_us, so the steady time, taken from elapsed_us alone, does not
// jump with it.
int64_t calendar_us() {
  return w.start_us + w.elapsed_us + w.offset_us;
}

// Everything due goes out in one call, so both codes of an extended key are queued before the
// program runs again.
pc::wait_report deliver_due_events() {
  pc::wait_report report;
  while (w.next_event < w.events.size() && w.events[w.next_event].at_us <= w.elapsed_us) {
    const event& e = w.events[w.next_event++];
    if (e.is_key) {
      pc::push_key(e.code);
      report.keys = true;
    } else {
      w.offset_us += e.by_us;
      report.clock_set = true;
    }
  }
  return report;
}

// With the last event at 5 seconds the default end is 605 seconds; with no events it is 600.
int64_t end_us() {
  if (w.end_given) return w.end_us;
  return (w.events.empty() ? 0 : w.events.back().at_us) + default_tail_us;
}

// Only the last tone can still be open, since speaker closes it before adding another. A second
// call finds a length of 0 or more and does nothing.
void close_tone() {
  if (!w.tones.empty() && w.tones.back().length_ms < 0) {
    w.tones.back().length_ms = w.elapsed_us / us_per_ms - w.tones.back().start_ms;
  }
}

// Moves the virtual time on to target_us or to the next scripted event, whichever is first, and
// delivers what falls due then.
pc::wait_report advance_to(int64_t target_us) {
  // Stopping at the next event keeps a long wait from jumping over a key that should end it.
  if (w.next_event < w.events.size()) target_us = std::min(target_us, w.events[w.next_event].at_us);
  const int64_t limit = end_us();
  // The comparison is strict, so an event exactly at the end is still delivered.
  if (target_us > limit) {
    w.elapsed_us = limit;
    throw stop{ending::time_limit, 0};
  }
  w.elapsed_us = std::max(w.elapsed_us, target_us);
  return deliver_due_events();
}

// The real presenters' wait: up to the steady deadline, ended early by a key or, as the system's
// word of a set clock does, by a clock move.
pc::wait_report wait_events(int64_t steady_deadline_ms) {
  const pc::wait_report due = deliver_due_events();
  if (due.keys || due.clock_set) return due;
  // The two special values pass through unscaled; multiplied, no_deadline would no longer be
  // recognised below.
  const int64_t target = steady_deadline_ms == pc::no_deadline || steady_deadline_ms == pc::no_wait
                             ? steady_deadline_ms
                             : steady_deadline_ms * us_per_ms;
  if (target == pc::no_deadline) {
    if (w.next_event == w.events.size()) throw stop{ending::script_exhausted, 0};
    return advance_to(w.events[w.next_event].at_us);
  }
  // A deadline already reached counts as a poll: at 5000 us a deadline of 5 ms moves the clock to
  // 6000 with the default step. A program that only polls thus still gets to its next key or the
  // time limit.
  return advance_to(target > w.elapsed_us ? target : w.elapsed_us + w.poll_step_us);
}

void present() {
  const pc::machine& m = pc::the_machine();
  if (m.picture_version == w.shown_version) return;
  w.shown_version = m.picture_version;
  ++w.presents;
  if (w.observer) w.observer();
}

void speaker(uint16_t hz) {
  close_tone();
  if (hz != 0) w.tones.push_back(tone{hz, w.elapsed_us / us_per_ms, -1});
}

// The throw unwinds through the program's own frames, so a catch-all there must rethrow for run to
// see the ending.
[[noreturn]] void finish(int code) {
  close_tone();
  throw stop{ending::exit, code};
}

void run_changed(const pc::run_state& run) {
  w.runs.push_back(run_report{w.elapsed_us / us_per_ms, run});
}

const pc::presenter scripted_presenter = {
    .present = present,
    .wait_events = wait_events,
    .now_ms = [] { return pc::floor_div(calendar_us(), us_per_ms); },
    .steady_ms = [] { return w.elapsed_us / us_per_ms; },
    .speaker = speaker,
    .bell = [] { ++w.bells; },
    .finish = finish,
    .run_changed = run_changed,
};

void schedule(event e) {
  // Scripts mostly come in order of time.
  if (w.events.empty() || w.events.back().at_us <= e.at_us) {
    w.events.push_back(e);
    return;
  }
  // The search starts at next_event, so a late addition never lands among delivered events.
  // upper_bound puts it after others of the same time, which keeps the order of the calls.
  auto at =
      std::upper_bound(w.events.begin() + static_cast<std::ptrdiff_t>(w.next_event), w.events.end(),
                       e.at_us, [](int64_t t, const event& other) { return t < other.at_us; });
  w.events.insert(at, e);
}

}  // namespace

void begin(int64_t calendar_seconds, int64_t ms_into_second) {
  // The lists keep their storage from one script to the next, so that thousands of scripts a
  // second (a fuzzer's) schedule and consume their events without allocating.
  std::vector<event> kept_events = std::move(w.events);
  std::vector<tone> kept_tones = std::move(w.tones);
  std::vector<run_report> kept_runs = std::move(w.runs);
  kept_events.clear();
  kept_tones.clear();
  kept_runs.clear();
  // This also clears the end, the poll step and the observer, so end_at, set_poll_step_us and
  // on_present have to be called again for each script.
  w = world{};
  w.events = std::move(kept_events);
  w.tones = std::move(kept_tones);
  w.runs = std::move(kept_runs);
  w.start_us = calendar_seconds * us_per_second + ms_into_second * us_per_ms;
  pc::reset_platform();
  // Read after the reset, so that the freshly reset picture does not count as a present.
  w.shown_version = pc::the_machine().picture_version;
  pc::use_presenter(scripted_presenter);
}

void key_at(int64_t at_ms, uint8_t code) {
  schedule({at_ms * us_per_ms, true, code, 0});
}

void text_at(int64_t at_ms, const std::string& text) {
  for (char c : text) key_at(at_ms, static_cast<uint8_t>(c));
}

void extended_key_at(int64_t at_ms, uint8_t scan_code) {
  key_at(at_ms, 0);
  key_at(at_ms, scan_code);
}

void clock_move_at(int64_t at_ms, int64_t by_ms) {
  schedule({at_ms * us_per_ms, false, 0, by_ms * us_per_ms});
}

void end_at(int64_t at_ms) {
  w.end_given = true;
  w.end_us = at_ms * us_per_ms;
}

void set_poll_step_us(int64_t step_us) {
  w.poll_step_us = step_us;
}

void on_present(std::function<void()> observer) {
  w.observer = std::move(observer);
}

// A program that simply returns counts as exit code 0. The world is not reset here, so a second
// run without begin goes on from the same time and events.
outcome run(const std::function<void()>& program) {
  try {
    program();
  } catch (const stop& s) {
    close_tone();
    return outcome{s.how, s.code};
  }
  close_tone();
  return outcome{ending::exit, 0};
}

int64_t elapsed_ms() {
  return w.elapsed_us / us_per_ms;
}
int64_t calendar_ms() {
  return pc::floor_div(calendar_us(), us_per_ms);
}
// The reference is to the world's own list, which begin empties; copy it to keep results from one
// script to the next.
const std::vector<tone>& tones() {
  return w.tones;
}
int bell_count() {
  return w.bells;
}
const std::vector<run_report>& runs() {
  return w.runs;
}
int present_count() {
  return w.presents;
}

std::string describe(const outcome& o) {
  switch (o.how) {
    case ending::exit:
      return "exit code " + std::to_string(o.exit_code);
    case ending::script_exhausted:
      return "script exhausted: the program waits for a key the script never sends";
    case ending::time_limit:
      return "time limit: the virtual clock passed the script's end";
  }
  return "unknown";
}

}  // namespace scripted
