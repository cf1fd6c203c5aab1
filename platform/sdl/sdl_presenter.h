// The program in an SDL window on a desktop (X11 or Wayland): the machine's screen in 4:3,
// scaled by the largest whole factor that fits, centred on black, full-screen or in a window
// (Alt+Enter switches); the keyboard with the PC's key codes; the speaker through SDL audio.
//
// The picture is drawn only when the platform presents it, and a wait sleeps on SDL's events
// until a key, the deadline, a blink edge of the text screen, the end of a bell, a set calendar
// clock or a termination signal. A closed window is reported to the platform, which ends the
// program as ESC does.
#pragma once

#include "presenter.h"

namespace pc {

// Opens the window on a real display, full-screen unless windowed; nullptr when there is none.
const presenter* open_sdl_presenter(bool windowed);

}  // namespace pc
