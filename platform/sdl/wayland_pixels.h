// The window on Wayland: Wayland's display system (display_system.h) and the window's output
// there.
//
// The window's pixels on Wayland, in shared-memory buffers attached to SDL's own surface. SDL has
// no framebuffer of its own on Wayland: its window surface goes through a GL renderer, which
// without a GPU (Mesa's llvmpipe) costs 33 threads, 5 % of a core and 145 MB to show a picture
// that changes by a few digits a second. Here a change costs drawing the changed pixels, and
// copying them once into the other buffer.
//
// The program draws straight into a buffer of the window's size that the compositor is not
// reading, attaches it and marks the drawn rectangles damaged. A buffer behind the one shown
// first takes in, from that one, the changes it missed.
#pragma once

#include "display_system.h"

namespace pc {

const display_system& wayland_display_system();

}  // namespace pc
