// The window's pixels on an X visual of colour cells (an 8-bit PseudoColor display, and the
// static and grey ones): neither Render, which composites into such a window through a colour
// cube of its own, nor SDL's framebuffer, which knows no such visual, shows the picture's colours
// there. The program scales the picture itself and sends it into the window in the visual's own
// pixels, each colour a cell of the colormap the window shares with the screen (no colormap of its
// own, which would be installed in place of the screen's and turn every other window's colours).
// Requests are only sent; the caller flushes them.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "machine.h"
#include "screen_drawing.h"
#include "x11_desktop.h"

namespace pc {

// Before the window is made: where the screen's default visual is one of colour cells, the window
// is made in it. SDL would otherwise take a visual of direct colours of the same depth where the
// server has one (Xvfb's 8-bit screen does), with a colormap of its own that the window manager
// installs only while it has the focus: its pixels, shown through the screen's colormap like every
// other window's, came out in the wrong colours.
void x11_cells_choose_visual();

// Takes over the window's drawing; false on a visual of direct colours (TrueColor, DirectColor)
// or one whose pixels the program cannot lay out.
bool x11_cells_open(const x11_window& x);

// The cell showing the colour, taken from the colormap at its first use (the nearest on a static
// colormap); black where the colormap has no cell left.
uint32_t x11_cells_pixel(const rgb& c);

// Draws box of the picture into the window at where's scale, clipped to in_window (the box's
// window pixels, already clipped to the window).
void x11_cells_show(const index_picture& picture, const color_table& colors, const dirty_box& box,
                    const placement& where, const SDL_Rect& in_window);

// Frees what x11_cells_open took; before the window is destroyed.
void x11_cells_close();

}  // namespace pc
