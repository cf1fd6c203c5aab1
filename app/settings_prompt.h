// The text-mode settings prompt: asks for the run length, the flashing ticks and the time
// warning, fills the record's settings fields, and returns once a key has been pressed to begin.
#pragma once

#include "timer.h"

void settings_prompt(timer_state& state, entry_text& entry_buffer);
