#include "desktop_notification.h"

#include <dbus/dbus.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace pc {

namespace {

constexpr char service[] = "org.freedesktop.Notifications";
constexpr char path[] = "/org/freedesktop/Notifications";
constexpr char app_name[] = "Vestrel Quadrin";
constexpr char app_icon[] = "vestrel-quadrin";  // the installed icon, also the desktop entry
constexpr int32_t never_expires = 0;
constexpr uint8_t normal_urgency = 1;
// A service started by the bus on the first call may take this long to answer; the program's
// thread never waits for it.
constexpr int call_timeout_ms = 10'000;
constexpr auto close_wait = std::chrono::milliseconds(500);

struct request {
  uint64_t serial = 0;  // of the latest show asked for
  bool shown = false;   // wanted on the desktop
  std::string summary, body;
};

// Shared by the program's thread and the notifier; never destroyed, as the notifier may still
// be in a call when the process ends.
struct notifier {
  std::mutex lock;
  std::condition_variable changed;
  request wanted;
  uint64_t done_serial = 0;  // the latest show the notifier has acted on
  bool done_shown = false;
  bool started = false;
};

notifier& the_notifier() {
  static notifier* n = new notifier;
  return *n;
}

void append_hint(DBusMessageIter& hints, const char* key, int type, const char* signature,
                 const void* value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(&hints, &entry);
}

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout): the
// notification's id, 0 when the service did not take it.
uint32_t notify(DBusConnection* bus, const request& r) {
  DBusMessage* call = dbus_message_new_method_call(service, path, service, "Notify");
  if (call == nullptr) return 0;
  const char* name = app_name;
  const uint32_t replaces = 0;
  const char* icon = app_icon;
  const char* summary = r.summary.c_str();
  const char* body = r.body.c_str();
  const int32_t expires = never_expires;
  DBusMessageIter args, actions, hints;
  dbus_message_iter_init_append(call, &args);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &name);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions);
  dbus_message_iter_close_container(&args, &actions);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
  const char* entry = app_icon;
  append_hint(hints, "desktop-entry", DBUS_TYPE_STRING, "s", &entry);
  const uint8_t urgency = normal_urgency;
  append_hint(hints, "urgency", DBUS_TYPE_BYTE, "y", &urgency);
  dbus_message_iter_close_container(&args, &hints);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expires);

  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply =
      dbus_connection_send_with_reply_and_block(bus, call, call_timeout_ms, &error);
  dbus_message_unref(call);
  uint32_t id = 0;
  if (reply != nullptr) {
    if (dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID) == 0) id = 0;
    dbus_message_unref(reply);
  }
  dbus_error_free(&error);
  return id;
}

// CloseNotification(id), without waiting for the answer: the service may already have let the
// notification go.
void close_notification(DBusConnection* bus, uint32_t id) {
  DBusMessage* call = dbus_message_new_method_call(service, path, service, "CloseNotification");
  if (call == nullptr) return;
  dbus_message_append_args(call, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
  dbus_message_set_no_reply(call, TRUE);
  dbus_connection_send(bus, call, nullptr);
  dbus_connection_flush(bus);
  dbus_message_unref(call);
}

DBusConnection* connect_to_bus() {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  dbus_error_free(&error);
  // The bus going away must not end the program.
  if (bus != nullptr) dbus_connection_set_exit_on_disconnect(bus, FALSE);
  return bus;
}

void run_notifier() {
  notifier& n = the_notifier();
  DBusConnection* bus = nullptr;
  uint32_t shown_id = 0;
  std::unique_lock<std::mutex> held(n.lock);
  for (;;) {
    n.changed.wait(
        held, [&n] { return n.wanted.serial != n.done_serial || n.wanted.shown != n.done_shown; });
    const request r = n.wanted;
    held.unlock();
    if (bus == nullptr) bus = connect_to_bus();
    if (bus != nullptr && shown_id != 0) {
      close_notification(bus, shown_id);
      shown_id = 0;
    }
    if (bus != nullptr && r.shown) shown_id = notify(bus, r);
    held.lock();
    n.done_serial = r.serial;
    n.done_shown = r.shown;
    n.changed.notify_all();
  }
}

template <typename Change>
void ask(const Change& change) {
  notifier& n = the_notifier();
  const std::lock_guard<std::mutex> held(n.lock);
  change(n.wanted);
  if (!n.started) {
    n.started = true;
    std::thread(run_notifier).detach();
  }
  n.changed.notify_all();
}

}  // namespace

void notification_show(const std::string& summary, const std::string& body) {
  ask([&](request& r) {
    ++r.serial;
    r.shown = true;
    r.summary = summary;
    r.body = body;
  });
}

void notification_withdraw() {
  notifier& n = the_notifier();
  {
    const std::lock_guard<std::mutex> held(n.lock);
    if (!n.started || !n.wanted.shown) return;
  }
  ask([](request& r) { r.shown = false; });
}

void notification_close() {
  notification_withdraw();
  notifier& n = the_notifier();
  std::unique_lock<std::mutex> held(n.lock);
  n.changed.wait_for(held, close_wait, [&n] {
    return n.done_serial == n.wanted.serial && n.done_shown == n.wanted.shown;
  });
}

}  // namespace pc
