// How the machine reaches a person. A presenter shows the machine's picture, feeds keys into
// its queue, keeps the calendar clock and sounds the speaker; the rules of the machine itself
// live in the platform modules, which call a presenter only at the moments the program waits,
// polls or changes the speaker, never in the middle of a drawing operation.
#pragma once

#include <cstdint>

namespace pc {

struct presenter {
  const char* name;

  // Whether initgraph can succeed: a presenter that cannot show graphics makes it fail.
  bool (*can_open_graphics)();

  // Shows the machine's picture if it changed since it was last shown (or the output needs it).
  void (*present)();

  // Handles the presenter's own events and moves keys that arrived into the key queue. Waits
  // until a key arrives or the calendar clock reaches deadline_ms, whichever is first; a
  // deadline that has passed means no wait at all.
  void (*wait_events)(int64_t deadline_ms);

  // The calendar clock in milliseconds since 1970; it may be set forward or back at any time.
  int64_t (*now_ms)();

  // A clock that only goes forward, in milliseconds from any start: what waits are measured by.
  int64_t (*steady_ms)();

  // The speaker's new frequency in hertz; 0 is silence.
  void (*speaker)(uint16_t hz);

  // Code 7 written to the console.
  void (*bell)();

  // The process ends with this code: silence the speaker and close the output. The platform
  // ends the process when this returns.
  void (*finish)(int code);
};

constexpr int64_t no_deadline = INT64_MAX;

// Installs the presenter every platform operation goes through from now on.
void use_presenter(const presenter& p);
const presenter& current_presenter();

// The system's own steady clock, for presenters that show the program in real time.
int64_t system_steady_ms();

// A presenter with no output at all: graphics cannot be opened, keys never come.
const presenter& headless_presenter();

}  // namespace pc
