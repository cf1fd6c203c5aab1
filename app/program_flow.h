// The countdown screen's frame: opening graphics for a screen, the one way the program ends, and
// the run number under the clock. configure_and_run never returns; quit_program ends the process
// with exit code 2.
#pragma once

#include <cstdint>

#include "timer.h"

// Registers the driver and both fonts, opens 640 x 480 in 16 colours and sets the background.
void open_graphics(int16_t background);

// Closes graphics and ends the process with exit code 2.
[[noreturn]] void quit_program();

// Erases the previous run number (if one is shown) and draws the current one under the clock.
void draw_run_number(const timer_state& state);

// The countdown screen's heading, drawn once and never erased.
void draw_heading();

// Opens the countdown screen for the settings in state and runs the countdown forever: the part
// of configure_and_run after the settings prompt.
[[noreturn]] void run_countdown_screen(timer_state& state);

// Prompts for the settings, opens the countdown screen and runs the countdown forever.
[[noreturn]] void configure_and_run();
