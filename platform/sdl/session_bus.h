// The D-Bus buses as the window's start finds them, tried once with a bound on the wait.
//
// SDL connects to the session bus and then to the system bus as its video starts, and libdbus
// waits for a bus's answer without end: a bus whose daemon is stopped or wedged held the program
// before its window for good. Each bus is tried first on a thread of its own (connect, then
// Hello); one that has not answered within half a second is taken as absent for this run: its
// address in the environment becomes one that libdbus refuses at once ("disabled:"), so that
// SDL's and every later use of it fails without a wait. A try left waiting is left to itself.
#pragma once

struct DBusConnection;

namespace pc {

// Before SDL's video starts, with the session bus named (name_users_session_bus); once, later
// calls doing nothing.
void try_buses();

// The session bus's connection from the try, registered on the bus and kept for the notifier;
// nullptr when the bus did not answer. Never closed.
DBusConnection* session_bus();

}  // namespace pc
