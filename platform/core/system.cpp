#include "system.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "machine.h"
#include "presenter.h"
#include "run_watch.h"
#include "waits.h"

namespace pc {

namespace {

constexpr int64_t ms_per_second = 1000;
constexpr int window_closed_exit_code = 2;  // as ESC on the countdown screen

uint32_t random_state = 1;
uint64_t activity_count = 0;

// What the poll rule knows of the program's last pass.
struct poll_record {
  uint64_t signature_at_poll = 0;
  bool found_key = true;
  bool have_time_before = false;
  int32_t time_before = 0;   // the last time() read before the last poll
  int time_reads = 0;        // time() reads since the last poll
  bool times_steady = true;  // all of them gave time_before
  bool have_time = false;
  int32_t last_time = 0;
};
poll_record poll_state;

uint64_t signature() {
  return activity_count + the_machine().picture_version;
}

int64_t floor_seconds(int64_t ms) {
  return floor_div(ms, ms_per_second);
}

// The steady deadline at which the calendar clock, reading now_ms, leaves its second: the one
// place the calendar clock becomes a deadline, so that presenters only ever wait on the steady
// clock. A clock set meanwhile ends the wait at once where the presenter hears of it, else at
// most a second late; either way the next poll looks at the clock again.
int64_t end_of_second_deadline(const presenter& p, int64_t now_ms) {
  return p.steady_ms() + (floor_seconds(now_ms) + 1) * ms_per_second - now_ms;
}

bool last_pass_was_idle() {
  const poll_record& p = poll_state;
  return !p.found_key && signature() == p.signature_at_poll && p.time_reads > 0 && p.times_steady;
}

}  // namespace

void note_activity() {
  ++activity_count;
}

void reset_system_state() {
  random_state = 1;
  poll_state = poll_record{};
}

namespace {

// What a wait saw that ends the program, whichever presenter saw it: the platform's one say in
// how the process ends.
void end_if_asked(const wait_report& report) {
  constexpr int signal_exit_base = 128;  // as a shell reports a process a signal ended
  switch (report.end) {
    case end_request::window_closed:
      pc::exit(window_closed_exit_code);
    case end_request::interrupted:
      pc::exit(ctrl_c_exit_code);
    case end_request::terminal_lost:
      pc::exit(signal_exit_base + SIGHUP);
    case end_request::terminated:
      pc::exit(signal_exit_base + report.signal);
    case end_request::none:
      break;
  }
}

// The presenter's wait, and then the bell of a key it refused for want of room: rung by the
// platform, between the presenter's waits, as the console's own bell is.
wait_report wait_with_bell(const presenter& p, int64_t steady_deadline_ms) {
  const wait_report report = p.wait_events(steady_deadline_ms);
  if (take_owed_bell()) p.bell();
  return report;
}

}  // namespace

// A wait is for a length of time, measured by the steady clock: a calendar clock set back or
// forward meanwhile neither stretches a click by the step nor cuts it short.
void wait_for_ms(int64_t length_ms) {
  const presenter& p = current_presenter();
  report_run_state();
  p.present();
  const int64_t end = p.steady_ms() + length_ms;
  while (p.steady_ms() < end) end_if_asked(wait_with_bell(p, end));
}

void wait_for_key() {
  const presenter& p = current_presenter();
  report_run_state();
  p.present();
  while (the_machine().keys.empty()) end_if_asked(wait_with_bell(p, no_deadline));
}

// An idle pass sees nothing new before the next calendar second, a key or a set clock, so the
// poll sleeps until the first of them; every other pass only takes in what has arrived.
void poll_for_key() {
  const presenter& p = current_presenter();
  report_run_state();
  p.present();
  bool idle = false;
  const int64_t now_ms = p.now_ms();
  if (the_machine().keys.empty() && last_pass_was_idle()) {
    idle =
        static_cast<int32_t>(static_cast<uint32_t>(floor_seconds(now_ms))) == poll_state.last_time;
  }
  end_if_asked(wait_with_bell(p, idle ? end_of_second_deadline(p, now_ms) : no_wait));

  poll_record& r = poll_state;
  r.signature_at_poll = signature();
  r.found_key = !the_machine().keys.empty();
  r.have_time_before = r.have_time;
  r.time_before = r.last_time;
  r.time_reads = 0;
  r.times_steady = true;
}

int32_t time(int32_t* timer) {
  const int64_t second = floor_seconds(current_presenter().now_ms());
  const auto now = static_cast<int32_t>(static_cast<uint32_t>(second));
  poll_record& r = poll_state;
  if (!r.have_time_before || now != r.time_before) r.times_steady = false;
  ++r.time_reads;
  r.have_time = true;
  r.last_time = now;
  if (timer != nullptr) *timer = now;
  return now;
}

// The example generator of the C standard.
void srand(uint16_t seed) {
  note_activity();
  random_state = seed;
}

int16_t rand() {
  note_activity();
  random_state = random_state * 1103515245u + 12345u;
  return static_cast<int16_t>((random_state / 65536u) % 32768u);
}

int32_t atol(const char* text) {
  const char* c = text;
  while (*c == ' ' || (*c >= '\t' && *c <= '\r')) ++c;
  bool negative = false;
  if (*c == '+' || *c == '-') negative = *c++ == '-';
  uint32_t value = 0;
  for (; *c >= '0' && *c <= '9'; ++c) value = value * 10u + static_cast<uint32_t>(*c - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

void sound(uint16_t hz) {
  if (hz < lowest_sound_hz) return;
  note_activity();
  current_presenter().speaker(hz);
}

void nosound() {
  note_activity();
  current_presenter().speaker(0);
}

void delay(uint16_t milliseconds) {
  note_activity();
  wait_for_ms(milliseconds);
}

void sleep(uint16_t seconds) {
  note_activity();
  wait_for_ms(int64_t{seconds} * ms_per_second);
}

void exit(int code) {
  std::fflush(nullptr);
  current_presenter().finish(code);
  std::exit(code);  // finish does not return; this only keeps exit's own promise if one did
}

}  // namespace pc
