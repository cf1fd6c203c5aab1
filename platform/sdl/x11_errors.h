// X errors that do not concern the program. SDL wakes a waiting event loop by sending an event to
// the window over a second connection of its own; a wake-up that reaches the server just after
// the window was destroyed (as the program ends) is refused with BadWindow, and Xlib's default
// handler would end the process with exit code 1 instead of the program's own. Such refusals are
// ignored; every other error goes to the handler installed before.
#pragma once

namespace pc {

// Installs the filter; call once the display is open (after SDL installed its own handler).
void x11_ignore_stale_wakeups();

}  // namespace pc
