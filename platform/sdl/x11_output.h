// The window's output on X11. The X server scales the picture where it can (x11_picture); on a
// screen of colour cells the program draws it into the cells it takes (x11_cells); elsewhere the
// picture goes into SDL's framebuffer of the window, which is shared memory on X11.
// Either way the black bars around the picture are filled by the server: the picture seldom fills
// the window, and the bars would otherwise be written into the window's shared-memory pixels and
// sent along with every whole repaint: at 1920 x 1080, 3.4 of the 8.3 MB, and at start a good
// part of the time before the first picture, since every new page of shared memory costs a
// fault.
#pragma once

#include <SDL.h>

#include "window_output.h"

namespace pc {

// Takes over the drawing and full-screen of the window, an X11 one. A
// window that is to open full-screen, hidden until now, is shown so, waiting at most map_wait_ms
// for the window manager to map it or until wake_fd becomes readable.
const window_output* open_x11_output(SDL_Window* window, bool windowed, int map_wait_ms,
                                     int wake_fd);

}  // namespace pc
