// How the platform's operations wait: the picture is presented first, the presenter's events
// are handled while waiting, and what the presenter reports (a window closed, a terminal lost,
// a termination signal) ends the process at that wake-up. Also the power-on resets of the
// modules' own settings. Internal to the platform modules.
#pragma once

#include <cstdint>

namespace pc {

// Something the program did that could change what a later poll sees (a sound, a random
// number, a key read, a wait); drawing is counted through the machine's picture version.
void note_activity();

constexpr int ctrl_c_exit_code = 130;  // as a shell reports SIGINT

void wait_for_ms(int64_t length_ms);
// Returns once a code is waiting in the key queue.
void wait_for_key();
// The poll of kbhit: a pump without waiting, or, when the program's last pass was idle, a wait
// up to the next moment the program could observe (a key, the next calendar second).
void poll_for_key();

}  // namespace pc

namespace pc {

// Power-on state of the modules' own settings, for a fresh start of the scripted world.
void reset_graphics_settings();
void reset_system_state();

}  // namespace pc
