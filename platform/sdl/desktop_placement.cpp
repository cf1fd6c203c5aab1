/*
 * Places an SDL window either over its whole display or at the fit worked out for the display's
 * usable area, which also serves when the full bounds cannot be read.
 */
#include "desktop_placement.h"

#include <algorithm>

#include "machine.h"

namespace pc {

window_fit fit_to_desktop(SDL_Window* window, const window_frame& frame) {
  SDL_Rect usable = {};
  // No window, or a negative index from a failed lookup, comes down to display 0.
  const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
  if (SDL_GetDisplayUsableBounds(std::max(display, 0), &usable) != 0) {
    // Unknown bounds leave the window where SDL put it, at the smallest scale.
    return {1, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width, screen_height};
  }
  return fit_window({usable.x, usable.y, usable.w, usable.h}, frame);
}

void lay_over_screen(SDL_Window* window, bool fullscreen) {
  SDL_Rect bounds = {};
  if (fullscreen &&
      SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) == 0) {
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    return;
  }
  const window_fit fit = fit_to_desktop(window, {});
  SDL_SetWindowSize(window, fit.width, fit.height);
  SDL_SetWindowPosition(window, fit.x, fit.y);
}

}  // namespace pc
