// The desktop's display system, X11's (x11_output) or Wayland's (wayland_pixels), as the window
// needs it beyond SDL: one table of slots, chosen once as SDL's video starts, through which the
// presenter asks everything that differs between the two. A system names only the slots it needs;
// display_systems fills the others once with defaults that do nothing.
#pragma once

#include <SDL.h>

#include <span>

#include "window_fit.h"
#include "window_output.h"

namespace pc {

// What the window manager has said of the window's frame: unknown while it has said nothing,
// never on a system that does not tell frames.
enum class frame_report { unknown, reported, never };

struct display_system {
  const char* driver = nullptr;    // SDL's video driver
  const char* named_by = nullptr;  // the environment variable that names a display of it
  // Before SDL's video starts, whichever system it then starts with.
  void (*before_start)() = nullptr;
  // Once SDL's video has started with this system, before the window is made.
  void (*before_window)() = nullptr;
  // The flags to make the window with, besides SDL_WINDOW_RESIZABLE. Default: SDL's full-screen
  // unless windowed.
  Uint32 (*window_flags)(bool windowed) = nullptr;
  // After a window made with flags failed: takes out of flags what the system can do without,
  // and false where there is nothing to take out, and so nothing to try again with.
  bool (*retry_without)(Uint32& flags) = nullptr;
  // Just after the window is made, before anything else is asked of it.
  void (*window_made)(SDL_Window* window) = nullptr;
  // The window's output, once the window's smallest size is set; null where the system has none
  // of its own (SDL's framebuffer then). A window that is to open full-screen is shown so,
  // waiting at most map_wait_ms for the window manager or until wake_fd becomes readable.
  const window_output* (*open_output)(SDL_Window* window, bool windowed, int map_wait_ms,
                                      int wake_fd) = nullptr;
  // Looks at each of SDL's events.
  void (*note_event)(const SDL_Event& event) = nullptr;
  // Whether another client has destroyed the window, which ends the program as a closed window
  // does.
  bool (*window_lost)() = nullptr;
  // What the window manager has said of the window's frame so far.
  frame_report (*frame_extents)(window_frame& frame) = nullptr;
  // The window's size as the display server has it, which SDL does not learn where the window
  // manager refuses a size SDL asked for; false where the system cannot tell.
  bool (*window_size)(int& width, int& height) = nullptr;
};

// The systems the window opens on, in the order they are tried, every slot filled.
std::span<const display_system> display_systems();

}  // namespace pc
