// The program's X11 window beyond what SDL offers: the display and window behind it, taken once
// by the X11 output, full-screen asked of the window manager directly, and a title that changes
// without waking the program.
//
// Full-screen goes through the window manager's _NET_WM_STATE. SDL maps a full-screen window
// first as a window and only then asks for full-screen, so the window is drawn twice at start and
// the title appears late; a window marked before it is first shown opens full-screen at once.
// Once a window was marked, its full-screen state is switched here too, since SDL does not know
// of it.
//
// Each change of the title comes back as events: the X server reports both title properties to
// every client that listens for property changes on the window, SDL included, and a window
// manager such as openbox answers with two visible-name properties of its own a moment later,
// after the program has gone back to sleep: about three more wake-ups a second. The window stops
// listening for property changes once it is shown and placed. What SDL learns from them is then
// lost: the frame's size (read only while the window is first fitted to the desktop) and the
// window manager's state flags (maximized, hidden), which the presenter never asks for; focus,
// mapping, size and exposure come by events of their own.
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>

#include "display_system.h"

namespace pc {

struct x11_window {
  Display* display = nullptr;  // nullptr when the window is not an X11 one
  Window window = 0;
};

// The handles of SDL's window. The functions below do nothing (or say no) without a display.
x11_window x11_of(SDL_Window* window);

// Marks the hidden window to open full-screen when shown. False where that cannot be done (no
// display, or no window manager that follows the desktop standard): use SDL's full-screen then.
bool x11_mark_fullscreen(const x11_window& x);

// Shows the marked window, waiting at most timeout_ms for the window manager to map it, or until
// wake_fd becomes readable. SDL's own showing waits for the mapping without end: a window manager
// that does not answer would hold the program before its first picture, deaf even to a
// termination signal. SDL learns of the mapping from the event, which stays queued for it.
// False if the mapping was not seen.
bool x11_show_marked(const x11_window& x, int timeout_ms, int wake_fd);

// Asks the window manager to make the shown window full-screen or a window again.
void x11_set_fullscreen(const x11_window& x, bool fullscreen);

// The window stops listening for property changes (above), once it is shown and placed.
void x11_ignore_property_changes(const x11_window& x);

// What the window manager has said of the window's frame (_NET_FRAME_EXTENTS), zero sides
// included: unknown while the manager has set nothing.
frame_report x11_frame_extents(const x11_window& x, int& top, int& left, int& bottom, int& right);

// The window's size as the X server has it, which SDL does not learn where the window manager
// refuses a size SDL asked for.
bool x11_window_size(const x11_window& x, int& width, int& height);

}  // namespace pc
