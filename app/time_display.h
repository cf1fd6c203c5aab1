// The HH:MM:SS readout of the countdown screen at (226, 300). Updates never clear an area: the
// characters about to change are drawn again in the background colour, then the whole new text
// in time_color, and shown_time keeps the text drawn for the next erase.
//
// The callers keep TRIPLEX_FONT at size 5, HORIZ_DIR, LEFT_TEXT and TOP_TEXT in force; none of
// these operations changes the text style or justification. The time text is cut to what
// shown_time holds, so no values overrun it.
#pragma once

#include <cstdint>

#include "timer.h"

constexpr int16_t time_x = 226;
constexpr int16_t time_y = 300;
constexpr int16_t seventh_character_x = 356;
constexpr int16_t eighth_character_x = 384;
constexpr int16_t time_charsize = 5;

// Erases what the new seconds value marks as changed in shown_time: the whole text at 59, the
// tens and units at 9, 19, 29, 39 and 49, otherwise the units only. Where that would leave a
// changed character standing (seconds skipped, the clock set, a count below zero), the whole of
// shown_time instead, so the readout always shows exactly the new text.
void erase_changed_digits(timer_state& state);

// Brings the readout up to hours, minutes and seconds and remembers the text in shown_time.
void show_time(timer_state& state);

// Draws the current values, then wipes them, leaving no stroke of the readout behind.
void clear_time_display(timer_state& state);
