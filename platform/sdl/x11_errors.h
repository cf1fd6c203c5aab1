// X errors that do not concern the program. SDL wakes a waiting event loop by sending an event to
// the window over a second connection of its own; a wake-up that reaches the server just after
// the window was destroyed (as the program ends) is refused with BadWindow, and Xlib's default
// handler would end the process with exit code 1 instead of the program's own. Such refusals are
// ignored, as are errors about one resource that the server may free on its own (the picture of
// a window that another client can destroy); every other error goes to the handler installed
// before.
//
// The program's window destroyed by another client (xdotool windowclose, a killed session) is
// one such case: the requests SDL still makes of it are refused, and the loss is told instead, so
// that it ends the program as a closed window does.
#pragma once

#include <SDL.h>

namespace pc {

// Installs the filter. Call it before SDL opens the display: SDL chains its own handler to the one
// it finds and puts that one back as it quits, just before the wake-up connection is closed and
// the refusal is read.
void x11_ignore_stale_wakeups();

// Errors about this resource are ignored from now on; 0 names none.
void x11_ignore_errors_of(unsigned long resource);

// Watches the program's window for its destruction by another client: from now on refusals that
// name it are ignored, and SDL passes on the display's own events for x11_note_event. 0 names
// none.
void x11_watch_window(unsigned long window);

// Looks at one of SDL's events for the watched window's destruction.
void x11_note_event(const SDL_Event& event);

// Whether the watched window is gone.
bool x11_window_destroyed();

}  // namespace pc
