/*
 * Changes two environment variables for the display start: the bus address for good, if it is
 * missing or empty, and the locale for the lifetime of a scope.
 */
#include "display_environment.h"

#include <unistd.h>

#include <cstdlib>

namespace pc {

namespace {

constexpr char bus_variable[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr char runtime_dir_variable[] = "XDG_RUNTIME_DIR";
constexpr char locale_variable[] = "LC_ALL";

}  // namespace

void name_users_session_bus() {
  const char* named = std::getenv(bus_variable);
  if (named != nullptr && *named != '\0') return;
  const char* runtime_dir = std::getenv(runtime_dir_variable);
  const std::string dir = runtime_dir != nullptr && *runtime_dir != '\0'
                              ? std::string(runtime_dir)
                              : "/run/user/" + std::to_string(getuid());
  setenv(bus_variable, ("unix:path=" + dir + "/bus").c_str(), 1);
}

compose_table_scope::compose_table_scope() {
  // Copied because setenv may invalidate getenv's pointer. A value that is set but empty is saved
  // too, and so comes back as empty, not unset.
  if (const char* value = std::getenv(locale_variable)) saved_ = value;
  setenv(locale_variable, "C", 1);
}

compose_table_scope::~compose_table_scope() {
  if (saved_) {
    setenv(locale_variable, saved_->c_str(), 1);
  } else {
    unsetenv(locale_variable);
  }
}

}  // namespace pc
