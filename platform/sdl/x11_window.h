// The X11 display and window behind an SDL window, for what SDL does not offer.
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>

namespace pc {

struct x11_window {
  Display* display = nullptr;  // nullptr when the window is not an X11 one
  Window window = 0;
};

x11_window x11_of(SDL_Window* window);

}  // namespace pc
