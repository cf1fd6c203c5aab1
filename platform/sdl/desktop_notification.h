// A desktop notification, sent to the freedesktop notification service on the session bus
// (org.freedesktop.Notifications) through libdbus, the D-Bus library that SDL and PulseAudio
// already bring into the program.
//
// The calls are made by a thread of the module's own, started with the first notification, so a
// slow, starting or missing service never holds up the program. Without a session bus or a
// service nothing is shown and nothing is written: the notification is only left out.
#pragma once

#include <string>

namespace pc {

// Shows a notification that stays until it is withdrawn, in place of any shown before.
void notification_show(const std::string& summary, const std::string& body);
// Withdraws the notification shown, if any.
void notification_withdraw();
// Withdraws it for the program's end, waiting for that a short, bounded time.
void notification_close();

}  // namespace pc
