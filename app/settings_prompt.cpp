/*
 * Asks the questions in text mode and stores each answer in timer_state as it is given. Typed
 * numbers share entry_buffer, so each is converted before the next entry overwrites it. The cursor
 * is left hidden on return.
 */
#include "settings_prompt.h"

#include <cstdint>

#include "colors.h"
#include "console.h"
#include "system.h"

namespace {

// textcolor changes only the foreground and the blink bit, so every text keeps the background the
// screen had at start-up.
constexpr int16_t run_length_color = colors::red;
constexpr int16_t question_color = colors::cyan;
constexpr int16_t begin_color = pc::blink_bit + colors::yellow;
constexpr int16_t minutes_per_hour = 60;
constexpr int32_t seconds_per_minute = 60;

// Any other key, Enter included, counts as no.
bool is_yes(int code) {
  return code == 'y' || code == 'Y';
}

// The entry converts through a 32-bit long; only its low 16 bits are kept.
int16_t entered_number(const entry_text& entry_buffer) {
  // An entry that does not start with a number gives 0; the three characters the buffer holds
  // reach at most 999.
  return static_cast<int16_t>(pc::atol(entry_buffer));
}

void ask_run_length(timer_state& state, entry_text& entry_buffer) {
  pc::textcolor(run_length_color);
  pc::cprintf("\n                                   MINUTES: ");
  pc::read_line(entry_buffer);
  // 90 gives 1 hour, 30 minutes and 5400 seconds. A negative entry such as -5 gives -300 seconds,
  // and the run starts below zero.
  const int16_t m = entered_number(entry_buffer);
  state.hours = static_cast<int16_t>(m / minutes_per_hour);
  state.minutes = static_cast<int16_t>(m % minutes_per_hour);
  state.seconds = 0;
  // count_next_run adds one before the first drawing, so the first run shows as 1.
  state.run_number = 0;
  state.total_seconds = int32_t{m} * seconds_per_minute;
  state.reset_seconds = int32_t{m} * seconds_per_minute;
}

void ask_flash_ticks(timer_state& state) {
  pc::textcolor(question_color);
  pc::cprintf("\n\n                         Enable flashing clock ticks? ");
  state.flash_ticks = is_yes(pc::getche()) ? 1 : 0;
}

void ask_time_warning(timer_state& state, entry_text& entry_buffer) {
  // Printed in the colour ask_flash_ticks set, so that must run first.
  pc::cprintf("\n                                                      Enable time warning? ");
  if (is_yes(pc::getche())) {
    state.warn_enabled = 1;
    pc::cprintf("                                                          At how many minutes? ");
    pc::read_line(entry_buffer);
    state.warn_minutes = entered_number(entry_buffer);
  } else {
    state.warn_enabled = 0;
  }
}

void wait_to_begin() {
  pc::textcolor(begin_color);
  pc::_setcursortype(pc::NOCURSOR);
  pc::printf("\n\n\n\n\n\n\n\n\n\n\n\n");
  pc::cprintf("                             PRESS A KEY TO BEGIN");
  // A function or arrow key arrives as 0 followed by a second code. Reading on past the 0 takes
  // both, so no half key is left for the countdown.
  while (pc::getch() == 0) {
  }
}

}  // namespace

void settings_prompt(timer_state& state, entry_text& entry_buffer) {
  pc::clrscr();
  ask_run_length(state, entry_buffer);
  ask_flash_ticks(state);
  ask_time_warning(state, entry_buffer);
  wait_to_begin();
}
