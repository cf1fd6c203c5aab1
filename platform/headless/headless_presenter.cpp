#include "headless_presenter.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "termination.h"

namespace pc {

namespace {

// A presenter that cannot show graphics makes initgraph fail here; one that can leaves the slot
// out, and the contract's default says it can.
bool can_open_graphics() {
  return false;
}

// A real presenter draws what changed in the machine since it last showed it (machine.h); with
// no output there is nothing to draw.
void present() {}

// The one wait of the contract. A real presenter sleeps on its own events (keys, a closed
// window, a set clock, the termination wake descriptor) until the steady deadline, moves the
// keys into the machine's queue and says in the report what it saw. With nothing to wait on,
// this one naps at most a second at a time, so that a termination signal is seen within a
// second; returning early with nothing to report is allowed.
wait_report wait_events(int64_t steady_deadline_ms) {
  constexpr std::chrono::milliseconds longest_nap{1000};
  wait_report report;
  if (report_termination(report, termination_signal())) return report;
  if (steady_deadline_ms == no_deadline) {
    std::this_thread::sleep_for(longest_nap);
    return report;
  }
  const int64_t left_ms = steady_deadline_ms - system_steady_ms();
  if (left_ms > 0)
    std::this_thread::sleep_for(std::min(longest_nap, std::chrono::milliseconds(left_ms)));
  return report;
}

// A tone of hz on the speaker, 0 for silence; a real presenter keeps sounding it until told
// otherwise.
void speaker(uint16_t /*hz*/) {}

// Code 7 on the console: a real presenter sounds bell_hz for bell_length_ms (presenter.h).
void bell() {}

// A real presenter silences the speaker and gives back its display or terminal first.
[[noreturn]] void finish(int code) {
  std::exit(code);
}

// Left out, the slots keep the contract's defaults (presenter.h): now_ms and steady_ms the
// system's clocks, as every presenter that shows the program in real time has them (the scripted
// world names virtual ones), and run_changed nothing to tell (a presenter that shows the run's
// state, in a title or a tab, fills it in).
const presenter headless = {
    .can_open_graphics = can_open_graphics,
    .present = present,
    .wait_events = wait_events,
    .speaker = speaker,
    .bell = bell,
    .finish = finish,
};

}  // namespace

const presenter& headless_presenter() {
  return headless;
}

}  // namespace pc
