/*
 * Gets a window's native X11 handles from SDL.
 */
#include "x11_window.h"

#include <SDL_syswm.h>

namespace pc {

x11_window x11_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads this version before filling info.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

}  // namespace pc
