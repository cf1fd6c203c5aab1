// A window title that changes every second without waking the program.
//
// Each change of the title comes back as events: the X server reports both title properties to
// every client that listens for property changes on the window, SDL included, and a window
// manager such as openbox answers with two visible-name properties of its own a moment later,
// after the program has gone back to sleep: about three more wake-ups a second. The window stops
// listening for property changes once it is shown and placed. What SDL learns from them is then
// lost: the frame's size (read only while the window is first fitted to the desktop) and the
// window manager's state flags (maximized, hidden), which the presenter never asks for; focus,
// mapping, size and exposure come by events of their own.
#pragma once

#include <SDL.h>

namespace pc {

// Does nothing for a window that is not an X11 one.
void x11_ignore_property_changes(SDL_Window* window);

}  // namespace pc
