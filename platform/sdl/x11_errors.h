// X errors that do not concern the program. SDL wakes a waiting event loop by sending an event to
// the window over a second connection of its own; a wake-up that reaches the server just after
// the window was destroyed (as the program ends) is refused with BadWindow, and Xlib's default
// handler would end the process with exit code 1 instead of the program's own. Such refusals are
// ignored, as are errors about one resource that the server may free on its own (the picture of
// a window that another client can destroy); every other error goes to the handler installed
// before.
#pragma once

namespace pc {

// Installs the filter. Call it before SDL opens the display: SDL chains its own handler to the one
// it finds and puts that one back as it quits, just before the wake-up connection is closed and
// the refusal is read.
void x11_ignore_stale_wakeups();

// Errors about this resource are ignored from now on; 0 names none.
void x11_ignore_errors_of(unsigned long resource);

}  // namespace pc
