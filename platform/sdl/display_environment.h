// What SDL's display start reads from the environment, set so that the start costs only what it
// must. Both are called around SDL's video start, before any other thread runs.
//
// The session bus: with none named, libdbus starts one for the X display (dbus-launch): a fork
// at every start, and a daemon that outlives the program. SDL asks a bus only for a desktop's
// services (screen-saver inhibition, IBus), which a bus started just for us does not have, and
// without a bus it suspends the screen saver through X. Where no bus is named, only the place of
// a user's bus is tried.
//
// The Compose table: Xlib's input method reads the locale's table as SDL opens the display; for
// a UTF-8 locale that is half a megabyte and about 20 ms. Inside compose_table_scope the input
// method takes the C locale's table (Latin-1), read in under a millisecond, which composes every
// accented letter the PC's character set has. A table of the user's own (XCOMPOSEFILE,
// ~/.XCompose) is read either way, and typed text still arrives as UTF-8 whatever the layout.
#pragma once

#include <optional>
#include <string>

namespace pc {

void name_users_session_bus();

class compose_table_scope {
 public:
  compose_table_scope();
  ~compose_table_scope();
  compose_table_scope(const compose_table_scope&) = delete;
  compose_table_scope& operator=(const compose_table_scope&) = delete;

 private:
  std::optional<std::string> saved_;  // LC_ALL as it was; empty when it was unset
};

}  // namespace pc
