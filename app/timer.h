// The countdown's one record, its entry buffer and the run-number text: the state the whole
// timer application shares. The record is created zero-filled by configure_and_run and lives
// until the process ends; every countdown operation receives it by reference.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t shown_time_size = 14;   // at most 13 characters and the terminator
constexpr size_t entry_buffer_size = 4;  // at most 3 characters and the terminator
constexpr size_t shown_run_number_size = 6;

struct timer_state {
  int16_t hours;
  int16_t minutes;
  int16_t run_number;
  int16_t warn_minutes;
  int16_t time_color;
  char shown_time[shown_time_size];
  int16_t flash_ticks;
  int16_t warn_enabled;
  int32_t seconds;
  int32_t total_seconds;
  int32_t reset_seconds;
  int32_t start_time;
  int32_t elapsed;
  int32_t remaining;
};
static_assert(sizeof(timer_state::shown_time) == 14);
static_assert(offsetof(timer_state, shown_time) == 10);
static_assert(offsetof(timer_state, seconds) == 28);
static_assert(sizeof(timer_state) == 52);

using entry_text = char[entry_buffer_size];

// The run-number text last drawn, terminated.
extern char shown_run_number[shown_run_number_size];
