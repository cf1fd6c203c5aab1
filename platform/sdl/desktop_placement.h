// The window placed on its desktop through SDL: fitted to the usable area (window_fit), or laid
// over the whole screen where no window manager makes it full-screen.
#pragma once

#include <SDL.h>

#include "window_fit.h"

namespace pc {

// Where a window with this frame fits on the window's display (the first display before there
// is a window); where SDL cannot tell the display's bounds, where SDL puts it at scale 1.
window_fit fit_to_desktop(SDL_Window* window, const window_frame& frame);

// Covers the window's display with the window, or puts it back at its fitted size.
void lay_over_screen(SDL_Window* window, bool fullscreen);

}  // namespace pc
