// Full-screen on X11, asked of the window manager directly through its _NET_WM_STATE. SDL maps a
// full-screen window first as a window and only then asks for full-screen, so the window is
// drawn twice at start and the title appears late; a window marked before it is first shown
// opens full-screen at once. Once a window was marked, its full-screen state is switched here
// too, since SDL does not know of it.
#pragma once

#include <SDL.h>

namespace pc {

// Marks the hidden window to open full-screen when shown. False where that cannot be done (not
// X11, or no window manager that follows the desktop standard): use SDL's full-screen then.
bool x11_mark_fullscreen(SDL_Window* window);

// Shows the marked window, waiting at most timeout_ms for the window manager to map it, or until
// wake_fd becomes readable. SDL's own showing waits for the mapping without end: a window manager
// that does not answer would hold the program before its first picture, deaf even to a
// termination signal. SDL learns of the mapping from the event, which stays queued for it.
// False if the mapping was not seen.
bool x11_show_marked(SDL_Window* window, int timeout_ms, int wake_fd);

// Asks the window manager to make the shown window full-screen or a window again.
void x11_set_fullscreen(SDL_Window* window, bool fullscreen);

}  // namespace pc
