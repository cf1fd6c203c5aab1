// The window on X11: X11's display system (display_system.h) and the window's output there. The
// window's display and X window are taken once, as the output opens, and kept for the rest: the
// watch for the window's destruction (x11_errors), its frame and its size as the X server has
// them (x11_desktop).
//
// The X server scales the picture where it can (x11_picture); on a screen of colour cells the
// program draws it into the cells it takes (x11_cells); elsewhere the picture goes into SDL's
// framebuffer of the window, which is shared memory on X11. Either way the black bars around the
// picture are filled by the server: the picture seldom fills the window, and the bars would
// otherwise be written into the window's shared-memory pixels and sent along with every whole
// repaint: at 1920 x 1080, 3.4 of the 8.3 MB, and at start a good part of the time before the
// first picture, since every new page of shared memory costs a fault.
#pragma once

#include "display_system.h"

namespace pc {

const display_system& x11_display_system();

}  // namespace pc
