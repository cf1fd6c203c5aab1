// The black bars around the picture, filled by the X server. The picture seldom fills the window,
// and the bars would otherwise be written into the window's shared-memory pixels and sent along
// with every whole repaint: at 1920 x 1080, 3.4 of the 8.3 MB, and at start a good part of the
// time before the first picture, since every new page of shared memory costs a fault.
#pragma once

#include <SDL.h>

namespace pc {

// Prepares the filling for this window. False where it cannot be done (not an X11 window).
bool x11_borders_open(SDL_Window* window);

// Fills the window black outside the picture's rectangle.
void x11_fill_around(SDL_Window* window, const SDL_Rect& picture);

// Frees what x11_borders_open took; before the window is destroyed.
void x11_borders_close();

}  // namespace pc
