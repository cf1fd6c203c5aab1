// The window's pixels on X11, scaled by the X server. The 640 x 480 picture is kept in a pixmap on
// the server; a change is sent there at the picture's own size and drawn into the window through
// the Render extension, scaled by a transform with nearest-neighbour sampling. The program then
// holds no window-sized copy of the picture (8 MB at 1920 x 1080), and nothing waits on the
// server: no shared memory to be handed back, no round trip after a picture, so a new second
// costs the program one wake-up.
//
// Where the server cannot do this (no Render 0.6, which brought transforms and filters, no 24-bit
// pixmaps of 32 bits a pixel, or a window of colour cells rather than of direct colours), open
// fails and the window's own framebuffer, or x11_cells, is the way.
// Requests are only sent; the caller flushes them.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "machine.h"
#include "screen_drawing.h"
#include "x11_desktop.h"

namespace pc {

// Takes over the window's drawing; false where the server lacks what it needs.
bool x11_picture_open(const x11_window& x);

// A colour as the pixmap holds it.
constexpr uint32_t x11_picture_pixel(const rgb& c) {
  return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

// Sends box of the picture to the server's copy and draws it into the window at where's scale,
// clipped to in_window (the box's window pixels, already clipped to the window).
void x11_picture_show(const index_picture& picture, const color_table& colors, const dirty_box& box,
                      const placement& where, const SDL_Rect& in_window);

// Sends what was drawn.
void x11_picture_flush();

// Frees what x11_picture_open took; before the window is destroyed.
void x11_picture_close();

}  // namespace pc
