// The terminal's modes and the signals around it: the raw key modes the program reads in, the
// signals it handles itself (a resize, the suspend key, a continue) turned into bytes on a pipe
// that the waits watch, the way back to the terminal as it was found even from a fatal signal,
// and a stop the way the suspend key means.
#pragma once

#include <termios.h>

#include <string>

namespace pc {

// A terminfo string capability of the terminal ncurses has set up.
bool capability(const char* name, std::string& out);

// Raw keys, except that the suspend key still suspends; Ctrl-C and the rest come as keys. The
// modes become ncurses' program modes.
void set_key_modes();

// Asks the terminal to report keys with modifiers that it would otherwise send as another key's
// bytes (xterm's modifyOtherKeys 2, which tmux also takes: Ctrl+3 is no longer ESC, nor Ctrl+I
// Tab), and gives the setting back, also while the program is stopped. Terminals that do not
// know the request ignore it; the Linux console, which cannot report keys so, is not asked.
void ask_for_key_reports(const char* term);
// For a terminal that answered the kitty keyboard protocol's query: its flag 1 pushed, so that
// ESC and Ctrl with any key come as reports (CSI u), and popped with the rest.
void use_kitty_keyboard();
void give_back_key_reports();

// Installs the handlers of the program's own signals; the end of their pipe to watch for their
// bytes, or -1 when there is no pipe for them.
int install_own_signal_handlers();

struct own_signals_seen {
  bool any, suspend, continued;
};
// Takes the bytes of the signals that came since the last look.
own_signals_seen take_own_signals();
// Drops whatever came meanwhile, as after a stop.
void drop_own_signals();

// From now on a signal that ends the process writes the bytes that put the terminal back
// (attributes, cursor, main screen, key reports) and the modes it was found in, and then what
// standard error held meanwhile, before the process dies. The bytes go without waiting: a terminal
// that has stopped reading gets what it takes at once.
void arm_emergency_restore(const termios& found_modes);

// The same restore, for an ending that cannot wait for the terminal to read.
void restore_now();

// Undoes the handlers and the emergency restore, for when the terminal is given back.
void restore_signal_handlers();

// Stops the process as the suspend key would, the terminal as it was found while stopped;
// returns when the process is continued, back on the alternate screen with its key reports.
void stop_as_suspended();

// After a stop that was not the program's own, the terminal may be back on its main screen, its
// key reports reset, or not: either way they are in effect once, on the alternate screen.
void return_to_alternate_screen();

}  // namespace pc
