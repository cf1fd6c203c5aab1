// The program in an SDL window: the machine's screen scaled by whole factors, the keyboard, and
// the speaker as a square wave through SDL audio.
#pragma once

#include "presenter.h"

namespace pc {

// Opens the window on a real display (X11 or Wayland), full-screen unless windowed; nullptr when
// there is no display.
const presenter* open_sdl_presenter(bool windowed);

}  // namespace pc
