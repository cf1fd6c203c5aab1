#include "session_bus.h"

#include <dbus/dbus.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pc {

namespace {

constexpr auto answer_wait = std::chrono::milliseconds(500);
constexpr int answer_wait_ms = static_cast<int>(answer_wait.count());
// An address of a kind libdbus does not know, so that a connection to it fails at once.
constexpr char absent_address[] = "disabled:";

struct bus {
  const char* variable;
  const char* usual_address;  // libdbus's own where the variable is unset
  bool kept;                  // the connection is kept for the program's own use
};
constexpr bus buses[] = {
    {"DBUS_SESSION_BUS_ADDRESS", nullptr, true},
    {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/var/run/dbus/system_bus_socket", false},
};
constexpr int bus_count = sizeof buses / sizeof buses[0];

// Shared by the program's thread and the try, which may outlast the program's wait for it.
struct trial {
  bool kept = false;  // of the bus
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  bool answered = false;
  bool abandoned = false;  // the program no longer waits: the try frees what it took
  DBusConnection* connection = nullptr;
};

DBusConnection* kept_session_bus = nullptr;

void close_connection(DBusConnection* connection) {
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

// A private connection, not libdbus's shared one for the bus: libdbus holds a lock of its own
// across the whole connect of that one, which every later connection to a bus then waits on.
DBusConnection* connect_and_register(const std::string& address) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
  dbus_error_free(&error);
  if (connection == nullptr) return nullptr;
  // The bus going away must not end the program.
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  DBusMessage* hello =
      dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
  DBusMessage* reply = nullptr;
  if (hello != nullptr) {
    reply = dbus_connection_send_with_reply_and_block(connection, hello, answer_wait_ms, &error);
    dbus_message_unref(hello);
  }
  dbus_error_free(&error);
  if (reply == nullptr) {
    close_connection(connection);
    return nullptr;
  }
  dbus_message_unref(reply);
  return connection;
}

void run_trial(const std::shared_ptr<trial>& t, const std::string& address) {
  DBusConnection* connection = connect_and_register(address);
  const std::lock_guard<std::mutex> held(t->lock);
  t->done = true;
  t->answered = connection != nullptr;
  if (connection != nullptr && t->kept && !t->abandoned) {
    t->connection = connection;
  } else if (connection != nullptr) {
    close_connection(connection);
  }
  t->ended.notify_all();
}

}  // namespace

void try_buses() {
  static bool tried = false;
  if (tried) return;
  tried = true;
  // SDL and PulseAudio use libdbus from threads of their own.
  dbus_threads_init_default();
  std::shared_ptr<trial> trials[bus_count];
  for (int i = 0; i < bus_count; ++i) {
    const char* named = std::getenv(buses[i].variable);
    const char* address = named != nullptr && *named != '\0' ? named : buses[i].usual_address;
    if (address == nullptr) continue;
    trials[i] = std::make_shared<trial>();
    trials[i]->kept = buses[i].kept;
    std::thread(run_trial, trials[i], std::string(address)).detach();
  }
  const auto give_up = std::chrono::steady_clock::now() + answer_wait;
  for (int i = 0; i < bus_count; ++i) {
    if (trials[i] == nullptr) continue;
    trial& t = *trials[i];
    std::unique_lock<std::mutex> held(t.lock);
    t.ended.wait_until(held, give_up, [&t] { return t.done; });
    t.abandoned = !t.done;
    if (t.kept) kept_session_bus = t.connection;
    if (!t.answered) setenv(buses[i].variable, absent_address, 1);
  }
}

DBusConnection* session_bus() {
  return kept_session_bus;
}

}  // namespace pc
