// One countdown run on the open countdown screen, from its prompt and full time through the count
// against the calendar clock to the stop or time-up and the reset; and the program's sound cues.
//
// countdown_run returns once the run has been reset and ends the process through quit_program
// when a key wait reads ESC. A sound cue holds everything for its length.
#pragma once

#include <cstdint>

#include "countdown_prompts.h"
#include "timer.h"

constexpr int16_t prompt_x = 190;
constexpr int16_t prompt_y = 100;

constexpr int16_t square_left = 265;
constexpr int16_t square_top = 175;
constexpr int16_t square_right = 365;
constexpr int16_t square_bottom = 275;

void countdown_run(timer_state& state);

// 1 after the chime when the time shown is 00:00:00, otherwise 0.
int16_t check_time_up(const timer_state& state);

// Wipes the readout, loads the full run length, restarts the count from now and clicks.
void reset_countdown(timer_state& state);

// The speaker at frequency hertz for milliseconds, then silent.
void tone(uint16_t frequency, uint16_t milliseconds);
void click();
void time_up_chime();
void warning_tone();
