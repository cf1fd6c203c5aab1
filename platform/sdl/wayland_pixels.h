// The window's pixels on Wayland, in shared-memory buffers attached to SDL's own surface. SDL has
// no framebuffer of its own on Wayland: its window surface goes through a GL renderer, which
// without a GPU (Mesa's llvmpipe) costs 33 threads, 5 % of a core and 145 MB to show a picture
// that changes by a few digits a second. Here a change costs drawing the changed pixels, and
// copying them once into the other buffer.
//
// The program draws straight into one buffer of the window's size, shown on a surface of its own
// over SDL's, and commits it again with the drawn rectangles damaged: a picture that changes once
// a second costs one wake-up a second where the compositor reads the buffer in place (Weston).
#pragma once

#include <SDL.h>

#include "window_output.h"

namespace pc {

// The flags for SDL_CreateWindow that keep SDL from loading OpenGL (EGL, Mesa) for a Wayland
// window; 0 where that cannot be done. After a window made with them failed, drop them and make
// it without.
Uint32 wayland_window_flags();
void drop_wayland_window_flags();

// Before the window is made on Wayland: its first commit carries a blank buffer of its size, so
// that the window's geometry is valid from the first commit on. open_wayland_output ends this.
void watch_first_configure();

// Takes over the window's drawing, just after the window is made; null where that cannot be done
// (not Wayland, no wl_shm).
const window_output* open_wayland_output(SDL_Window* window);

}  // namespace pc
