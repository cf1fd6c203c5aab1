// The window on Wayland: Wayland's display system (display_system.h) and the window's output
// there.
//
// The window's pixels on Wayland, in a shared-memory buffer of the program's own. SDL has no
// framebuffer of its own on Wayland: its window surface goes through a GL renderer, which without
// a GPU (Mesa's llvmpipe) costs 33 threads, 5 % of a core and 145 MB to show a picture that
// changes by a few digits a second. Here the program draws straight into one buffer of the
// window's size, shown on a surface of its own over SDL's, and commits it again with the drawn
// rectangles damaged: a change costs drawing the changed pixels, and a picture that changes once a
// second one wake-up a second where the compositor reads the buffer in place (Weston).
#pragma once

#include "display_system.h"

namespace pc {

const display_system& wayland_display_system();

}  // namespace pc
