// Where a window of the program opens on a desktop, worked out without SDL: at the largest whole
// scale of the 640 x 480 picture whose window, frame included, fits the desktop's usable area
// (the screen less its panels), centred there. Where even scale 1 does not fit, the frame's top
// left corner stays on the usable area, so the title bar can still be reached.
#pragma once

namespace pc {

struct desktop_area {
  int x, y, width, height;
};

// What the window manager adds around the window's own pixels, in pixels on each side.
struct window_frame {
  int top, left, bottom, right;
};

struct window_fit {
  int scale;
  int x, y;           // the window's own pixels' top left corner, frame not included
  int width, height;  // the window's own pixels
};

window_fit fit_window(const desktop_area& usable, const window_frame& frame);

}  // namespace pc
