// How the machine reaches a person. A presenter shows the machine's picture, feeds keys into
// its queue, keeps the calendar and steady clocks and sounds the speaker; the rules of the
// machine itself live in the platform modules, which call a presenter only at the moments the
// program waits, polls, reads the clock, opens graphics, rings the bell or changes the speaker,
// never in the middle of a drawing operation.
// platform/headless/headless_presenter.cpp is the smallest presenter and the template for a new
// one. A presenter names only the slots it fills in its own way: use_presenter gives the rest
// their defaults, which the comment of each slot below says.
//
// The wait contract, kept by every presenter:
// - The one deadline is on the steady clock (steady_ms), never on the calendar clock, so a
//   calendar clock set back or forward neither stretches nor cuts a wait. The platform turns
//   "until the calendar second ends" into a steady deadline itself.
// - wait_events returns at the first of: its deadline; a key put in the queue; the calendar
//   clock being set (where the system tells of it); the window closed, the terminal lost or a
//   termination signal. It may also return early with nothing to report: the platform then
//   waits again for what is left.
// - wait_events only reports; it never ends the process nor raises a signal that ends it (a
//   terminal's Ctrl-Z still stops it for the shell's job control, and it goes on at fg). The
//   platform decides what a report means: it ends the process through finish.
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
  terminated,     // a termination signal arrived: the report's signal says which
};

struct wait_report {
  bool keys = false;       // codes were put in the key queue
  bool clock_set = false;  // the calendar clock was set, forward or back
  end_request end = end_request::none;
  int signal = 0;  // with end_request::terminated, the signal's number
};

struct presenter {
  // Whether initgraph can succeed: a presenter that cannot show graphics makes it fail.
  // Default: it can.
  bool (*can_open_graphics)() = nullptr;

  // Shows the machine's picture if it changed since it was last shown (or the output needs it).
  void (*present)();

  // Handles the presenter's own events, moves keys that arrived into the key queue and shows
  // the picture as it needs (through its own present), waiting as the contract above says until
  // steady_deadline_ms (a deadline that has passed means no wait at all, no_deadline none).
  wait_report (*wait_events)(int64_t steady_deadline_ms);

  // The calendar clock in milliseconds since 1970; it may be set forward or back at any time.
  // Default: the system's, system_now_ms.
  int64_t (*now_ms)() = nullptr;

  // A clock that only goes forward, in milliseconds from any start: the clock of deadlines.
  // Default: the system's, system_steady_ms.
  int64_t (*steady_ms)() = nullptr;

  // The speaker's new frequency in hertz; 0 is silence.
  void (*speaker)(uint16_t hz);

  // Code 7 written to the console: bell_hz for bell_length_ms, over whatever the speaker sounds;
  // a presenter with a bell of its own (a terminal's) rings that instead.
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

constexpr uint16_t bell_hz = 880;
constexpr int64_t bell_length_ms = 120;

// a / b rounded toward minus infinity (b > 0): whole seconds or milliseconds of a clock that may
// read before 1970.
constexpr int64_t floor_div(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Puts a termination signal into a wait's report: signal_number is the signal that asked the
// program to end (where the program takes signals, termination_signal()), or 0, which leaves the
// report as it is. True when there was one, so that the wait returns at once.
bool report_termination(wait_report& report, int signal_number);

// Installs the presenter every platform operation goes through from now on, with the defaults in
// the slots it leaves empty; current_presenter gives that filled copy, so a slot changed in p
// later counts only once p is installed again. The host installs one before the program's
// first operation: there is none before that.
void use_presenter(const presenter& p);
const presenter& current_presenter();

// The system's own clocks, the defaults of now_ms and steady_ms and what a presenter that shows
// the program in real time times its own work by: the calendar clock in milliseconds and
// microseconds since 1970 (rounded down), and the steady clock (CLOCK_MONOTONIC) in
// milliseconds.
int64_t system_now_ms();
int64_t system_now_us();
int64_t system_steady_ms();

}  // namespace pc
