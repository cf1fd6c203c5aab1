/*
 * Keeps a copy of the installed presenter and supplies the system clocks that serve as its
 * defaults. use_presenter fills the graphics check and both clocks where they are null; the other
 * slots stay as given, so run_changed may still be null when read through current_presenter.
 */
#include "presenter.h"

#include <chrono>

namespace pc {

namespace {

constexpr int64_t us_per_ms = 1000;

presenter current;

bool can_always_open_graphics() {
  return true;
}

}  // namespace

int64_t system_now_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t system_now_ms() {
  // Rounds down instead of toward zero: -1500 microseconds gives -2 milliseconds, not -1.
  return floor_div(system_now_us(), us_per_ms);
}

int64_t system_steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool report_termination(wait_report& report, int signal_number) {
  if (signal_number == 0) return false;
  report.end = end_request::terminated;
  report.signal = signal_number;
  return true;
}

void use_presenter(const presenter& p) {
  current = p;
  if (current.can_open_graphics == nullptr) current.can_open_graphics = can_always_open_graphics;
  if (current.now_ms == nullptr) current.now_ms = system_now_ms;
  if (current.steady_ms == nullptr) current.steady_ms = system_steady_ms;
}

const presenter& current_presenter() {
  return current;
}

}  // namespace pc
