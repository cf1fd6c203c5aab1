#include "desktop_notification.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "session_bus.h"

namespace pc {

namespace {

constexpr char service[] = "org.freedesktop.Notifications";
constexpr char path[] = "/org/freedesktop/Notifications";
constexpr char app_name[] = "Vestrel Quadrin";
constexpr char app_icon[] = "vestrel-quadrin";  // the installed icon, also the desktop entry
constexpr int32_t never_expires = 0;
constexpr uint8_t normal_urgency = 1;
constexpr auto close_wait = std::chrono::milliseconds(500);

struct request {
  uint64_t serial = 0;  // of the latest show asked for
  bool shown = false;   // wanted on the desktop
  std::string summary, body;
};

// Shared by the program's thread and the notifier; never destroyed, as the notifier may still
// be waiting on the bus when the process ends.
struct notifier {
  std::mutex lock;
  std::condition_variable settled;
  request wanted;
  // The latest request whose calls have all been sent and answered as far as they are awaited.
  uint64_t settled_serial = 0;
  bool settled_shown = false;
  bool started = false;
  int wake_fd = -1;  // written by the program's thread at each request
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

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout), sent:
// the call awaiting its answer, nullptr when it could not be sent.
DBusPendingCall* notify(DBusConnection* bus, const request& r) {
  DBusMessage* call = dbus_message_new_method_call(service, path, service, "Notify");
  if (call == nullptr) return nullptr;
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

  // The call waits for its answer as long as the service takes: the id, which may come long
  // after the notification is withdrawn, is what closes it.
  DBusPendingCall* pending = nullptr;
  if (dbus_connection_send_with_reply(bus, call, &pending, DBUS_TIMEOUT_INFINITE) == 0) {
    pending = nullptr;
  }
  dbus_message_unref(call);
  return pending;
}

// The id a completed Notify was given; 0 when the service did not take it.
uint32_t notification_id(DBusPendingCall* pending) {
  uint32_t id = 0;
  DBusMessage* reply = dbus_pending_call_steal_reply(pending);
  if (reply != nullptr) {
    DBusError error;
    dbus_error_init(&error);
    if (dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID) == 0) id = 0;
    dbus_error_free(&error);
    dbus_message_unref(reply);
  }
  dbus_pending_call_unref(pending);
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
  dbus_message_unref(call);
}

// The notifier's calls on the bus, in flight.
struct calls {
  DBusPendingCall* showing = nullptr;       // the Notify of the notification wanted
  std::vector<DBusPendingCall*> withdrawn;  // Notifies of notifications no longer wanted
  uint32_t shown_id = 0;                    // of the notification wanted, once known
};

// Takes in what the bus has answered: a withdrawn notification is closed once its id is known.
void take_answers(DBusConnection* bus, calls& c) {
  while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  if (c.showing != nullptr && dbus_pending_call_get_completed(c.showing) != 0) {
    c.shown_id = notification_id(c.showing);
    c.showing = nullptr;
  }
  std::erase_if(c.withdrawn, [bus](DBusPendingCall* pending) {
    if (dbus_pending_call_get_completed(pending) == 0) return false;
    const uint32_t id = notification_id(pending);
    if (id != 0) close_notification(bus, id);
    return true;
  });
}

void act_on(DBusConnection* bus, const request& r, calls& c) {
  if (c.shown_id != 0) close_notification(bus, c.shown_id);
  c.shown_id = 0;
  if (c.showing != nullptr) c.withdrawn.push_back(c.showing);
  c.showing = r.shown ? notify(bus, r) : nullptr;
}

// Waits until the bus has something for the notifier, it can take more of what is to be sent,
// or the program asks for something.
void wait_for_bus_or_request(DBusConnection* bus, int wake_fd) {
  int bus_fd = -1;
  if (dbus_connection_get_is_connected(bus) == 0 ||
      dbus_connection_get_unix_fd(bus, &bus_fd) == 0) {
    bus_fd = -1;
  }
  const short bus_events =
      static_cast<short>(POLLIN | (dbus_connection_has_messages_to_send(bus) != 0 ? POLLOUT : 0));
  pollfd watched[] = {{wake_fd, POLLIN, 0}, {bus_fd, bus_events, 0}};
  if (poll(watched, 2, -1) < 0 && errno != EINTR) return;
  uint64_t count = 0;
  if ((watched[0].revents & POLLIN) != 0) {
    [[maybe_unused]] const ssize_t got = read(wake_fd, &count, sizeof count);
  }
}

// The notifier never waits on the bus while holding the lock, so that the program's thread
// never waits on the bus either.
void run_notifier(DBusConnection* bus) {
  notifier& n = the_notifier();
  uint64_t acted_serial = 0;
  bool acted_shown = false;
  calls c;
  for (;;) {
    dbus_connection_read_write(bus, 0);
    take_answers(bus, c);
    request r;
    {
      const std::lock_guard<std::mutex> held(n.lock);
      r = n.wanted;
    }
    if (r.serial != acted_serial || r.shown != acted_shown) {
      act_on(bus, r, c);
      acted_serial = r.serial;
      acted_shown = r.shown;
      dbus_connection_read_write(bus, 0);
    }
    const bool connected = dbus_connection_get_is_connected(bus) != 0;
    if (!connected || (c.showing == nullptr && c.withdrawn.empty() &&
                       dbus_connection_has_messages_to_send(bus) == 0)) {
      const std::lock_guard<std::mutex> held(n.lock);
      n.settled_serial = r.serial;
      n.settled_shown = r.shown;
      n.settled.notify_all();
    }
    wait_for_bus_or_request(bus, n.wake_fd);
  }
}

// Without a session bus nothing is asked of anyone.
template <typename Change>
void ask(const Change& change) {
  DBusConnection* bus = session_bus();
  if (bus == nullptr) return;
  notifier& n = the_notifier();
  const std::lock_guard<std::mutex> held(n.lock);
  change(n.wanted);
  if (!n.started) {
    n.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (n.wake_fd < 0) return;
    n.started = true;
    std::thread(run_notifier, bus).detach();
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(n.wake_fd, &one, sizeof one);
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
  n.settled.wait_for(held, close_wait, [&n] {
    return !n.started || (n.settled_serial == n.wanted.serial && n.settled_shown == n.wanted.shown);
  });
}

}  // namespace pc
