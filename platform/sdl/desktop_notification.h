// A desktop notification, sent to the freedesktop notification service on the session bus
// (org.freedesktop.Notifications) through libdbus, the D-Bus library that SDL and PulseAudio
// already bring into the program.
//
// The calls are made on the session bus's connection from the start (session_bus.h) by a thread
// of the module's own, started with the first notification, which never holds a lock that the
// program's thread waits on while it waits on the bus: a slow, starting, missing or stopped
// service or bus never holds up the program. A call waits for its answer as long as the service
// takes, so a notification withdrawn before its id came is closed once the id comes. Without a
// session bus or a service nothing is shown and nothing is written: the notification is only
// left out.
#pragma once

#include <string>

namespace pc {

// Shows a notification that stays until it is withdrawn, in place of any shown before.
void notification_show(const std::string& summary, const std::string& body);
// Withdraws the notification shown, if any.
void notification_withdraw();
// Withdraws it for the program's end, waiting for that a short, bounded time; a notification
// whose id has not come by then is left to the service.
void notification_close();

}  // namespace pc
