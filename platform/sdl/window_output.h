// How the window's pixels reach the screen, chosen once as the window opens: the display system's
// own (display_system.h), x11_output on X11 and wayland_pixels on Wayland, and SDL's framebuffer
// where the system has none.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "machine.h"
#include "screen_drawing.h"

namespace pc {

struct window_output {
  // Takes in the window's present size in pixels after a change; false when there is nothing to
  // draw into yet.
  bool (*measure)(SDL_Window* window, int& width, int& height);
  // A colour as the output's pixels hold it, for the size last measured.
  uint32_t (*pixel)(const rgb& c);
  // Shows the update's boxes, placed at where in the window as last measured; a whole update
  // leaves the window black around them.
  void (*show)(SDL_Window* window, const screen_update& update, const color_table& colors,
               const placement& where);
  void (*set_fullscreen)(SDL_Window* window, bool fullscreen);
  // The window is shown and placed: what the output needed only until then can go.
  void (*placed)(SDL_Window* window);
  // Frees what the output took; before the window is destroyed.
  void (*close)();
  // Frees what must outlive the window, where there is such a thing: the buffers a compositor
  // may still read until the window is gone.
  void (*after_window)() = nullptr;
};

// SDL's own framebuffer of the window, and SDL's full-screen.
const window_output* sdl_framebuffer_output();

// SDL's own full-screen, for outputs that have no other way.
void sdl_fullscreen(SDL_Window* window, bool fullscreen);

// For the outputs: the box's pixels in a window of width x height, clipped to it.
SDL_Rect window_rect(const placement& where, const dirty_box& box, int width, int height);

// For the outputs: draws the boxes into surface, and adds each one's window rectangle to rects.
void draw_into_surface(SDL_Surface* surface, const screen_update& update, const color_table& colors,
                       const placement& where, std::vector<SDL_Rect>& rects);

}  // namespace pc
