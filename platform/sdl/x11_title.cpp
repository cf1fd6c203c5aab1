/*
 * Stops X reporting property changes on an SDL window.
 */
#include "x11_title.h"

#include "x11_window.h"

namespace pc {

void x11_ignore_property_changes(SDL_Window* window) {
  const x11_window x = x11_of(window);
  if (x.display == nullptr) return;
  XWindowAttributes attributes = {};
  if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) return;
  // XSelectInput replaces the whole mask, so SDL's other events are carried over.
  XSelectInput(x.display, x.window, attributes.your_event_mask & ~PropertyChangeMask);
  XFlush(x.display);
}

}  // namespace pc
