/*
 * Builds the table of display systems once, X11's before Wayland's, replacing each function slot a
 * system left null with a default, so the presenter can call through it without a null check.
 */
#include "display_system.h"

#include "wayland_pixels.h"
#include "x11_output.h"

namespace pc {

namespace {

display_system filled(const display_system& named) {
  display_system s = named;
  if (s.before_start == nullptr) s.before_start = [] {};
  if (s.before_window == nullptr) s.before_window = [] {};
  if (s.window_flags == nullptr) {
    s.window_flags = [](bool windowed) -> Uint32 {
      return windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    };
  }
  if (s.retry_without == nullptr) s.retry_without = [](Uint32&) { return false; };
  if (s.window_made == nullptr) s.window_made = [](SDL_Window*) {};
  if (s.open_output == nullptr) {
    s.open_output = [](SDL_Window*, bool, int, int) -> const window_output* { return nullptr; };
  }
  if (s.note_event == nullptr) s.note_event = [](const SDL_Event&) {};
  if (s.window_lost == nullptr) s.window_lost = [] { return false; };
  // With never, fit_window_to_desktop stops polling at once and keeps its assumed frame; unknown
  // would hold the first picture back for the full 300 ms.
  if (s.frame_extents == nullptr)
    s.frame_extents = [](window_frame&) { return frame_report::never; };
  if (s.window_size == nullptr) s.window_size = [](int&, int&) { return false; };
  return s;
}

}  // namespace

std::span<const display_system> display_systems() {
  // Static because init_display returns a pointer into this array, which the presenter keeps in
  // its state and calls through until the end.
  static const display_system systems[] = {filled(x11_display_system()),
                                           filled(wayland_display_system())};
  return systems;
}

}  // namespace pc
