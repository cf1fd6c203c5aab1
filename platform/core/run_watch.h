// The platform's reading of the countdown (run_state.h) from the drawing operations and the key
// reads, and its report to the presenter. Internal to the platform modules.
#pragma once

#include "run_state.h"

namespace pc {

// Graphics opened or closed: whatever was on the screen has gone.
void note_screen_cleared();
// A text drawn; visible is false when it was drawn in the colour the background shows, which
// erases the same text drawn there before.
void note_text_drawn(const char* text, bool visible);
void note_key_read();

// Tells the presenter of the run's state if it changed since it was last told; the waits call
// it just before they present the picture, so that both go out together.
void report_run_state();

void reset_run_watch();

}  // namespace pc
