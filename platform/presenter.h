// How the machine reaches a person. A presenter shows the machine's picture, feeds keys into
// its queue, keeps the calendar and steady clocks and sounds the speaker; the rules of the
// machine itself live in the platform modules, which call a presenter only at the moments the
// program waits, polls or changes the speaker, never in the middle of a drawing operation.
//
// The wait contract, kept by every presenter:
// - Deadlines are on the steady clock (steady_ms), never on the calendar clock, so a calendar
//   clock set back or forward neither stretches nor cuts a wait.
// - wait_events returns at the first of: its steady deadline; the calendar clock leaving the
//   second it is given, when given one; a key put in the queue; the calendar clock being set (at
//   once where the system tells of it, else when it is seen to leave the given second); the
//   window closed, the terminal lost or a termination signal. It may also return early with
//   nothing to report: the platform then waits again for what is left.
// - wait_events only reports; it never ends the process nor raises a signal. The platform
//   decides what a report means: it ends the process through finish.
// - finish never returns.
#pragma once

#include <cstdint>

#include "run_state.h"

namespace pc {

// Why the program is to end, as a presenter saw it during a wait.
enum class end_request : uint8_t {
  none,
  window_closed,  // the person closed the program's window
  interrupted,    // Ctrl-C where the keys cannot reach the program (a terminal too small)
  terminal_lost,  // the terminal hung up or went away
  terminated,     // a termination signal arrived: termination_signal() says which
};

struct wait_report {
  bool keys = false;       // codes were put in the key queue
  bool clock_set = false;  // the calendar clock was set, forward or back
  end_request end = end_request::none;
};

struct presenter {
  // Whether initgraph can succeed: a presenter that cannot show graphics makes it fail.
  bool (*can_open_graphics)();

  // Shows the machine's picture if it changed since it was last shown (or the output needs it).
  void (*present)();

  // Handles the presenter's own events, moves keys that arrived into the key queue and shows
  // the picture as it needs, waiting as the contract above says until steady_deadline_ms (a
  // deadline that has passed means no wait at all, no_deadline none) and, unless
  // calendar_second is no_second, no longer than the calendar clock stays in that second
  // (whole seconds since 1970, as floor(now_ms / 1000)).
  wait_report (*wait_events)(int64_t steady_deadline_ms, int64_t calendar_second);

  // The calendar clock in milliseconds since 1970; it may be set forward or back at any time.
  int64_t (*now_ms)();

  // A clock that only goes forward, in milliseconds from any start: the clock of deadlines.
  int64_t (*steady_ms)();

  // The speaker's new frequency in hertz; 0 is silence.
  void (*speaker)(uint16_t hz);

  // Code 7 written to the console.
  void (*bell)();

  // Ends the process with this code after silencing the speaker and giving back the display or
  // terminal as it was found. Never returns: a real presenter ends the process with std::exit;
  // the scripted world unwinds the program to scripted::run, which reports the code.
  void (*finish)(int code);

  // The countdown's state changed (run_state.h). Called only at the moments the program waits or
  // polls, just before present, so that a presenter tells of it together with the picture that
  // shows it. A presenter with nothing to tell leaves it null.
  void (*run_changed)(const run_state& run) = nullptr;
};

constexpr int64_t no_deadline = INT64_MAX;
constexpr int64_t no_wait = INT64_MIN;  // a deadline long passed
constexpr int64_t no_second = INT64_MIN;

// Installs the presenter every platform operation goes through from now on.
void use_presenter(const presenter& p);
const presenter& current_presenter();

// The system's own clocks, for presenters that show the program in real time: the calendar
// clock in milliseconds and microseconds since 1970 (rounded down), and the steady clock
// (CLOCK_MONOTONIC) in milliseconds.
int64_t system_now_ms();
int64_t system_now_us();
int64_t system_steady_ms();

// A presenter with no output at all: graphics cannot be opened, keys never come.
const presenter& headless_presenter();

}  // namespace pc
