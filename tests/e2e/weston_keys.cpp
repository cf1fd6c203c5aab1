// A Weston module for the Wayland end-to-end test: one seat with a keyboard, whose keys are typed
// through a FIFO. Weston's headless backend has no input devices and Weston 10 offers clients no
// virtual-keyboard protocol, so the keys have to enter inside the compositor, as a real
// keyboard's would: focus, key repeat and modifiers are then Weston's own.
//
//   WESTON_KEYS_FIFO=<fifo> weston --backend=headless-backend.so --modules=<dir>/weston_keys.so
//
// Each line written to the FIFO is "<evdev key code> <1 pressed | 0 released>"; other lines are
// ignored. The seat exists from start-up, before any client connects.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

extern "C" {
#include <libweston/libweston.h>
#include <weston.h>

// Exported by libweston 10 but declared only in its internal headers.
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec, const char* name);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
void weston_seat_release(struct weston_seat* seat);
void notify_key(struct weston_seat* seat, const struct timespec* time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);
}

namespace {

constexpr char seat_name[] = "test-keyboard";
constexpr size_t read_chunk = 256;

struct keys_module {
  weston_seat seat;
  int fifo = -1;
  wl_event_source* source = nullptr;
  wl_listener destroyed;
  std::string pending;
};

keys_module* the_module = nullptr;

void type_line(const std::string& line) {
  unsigned code = 0, pressed = 0;
  std::istringstream words(line);
  if (!(words >> code >> pressed)) return;
  timespec now = {};
  weston_compositor_get_time(&now);
  notify_key(&the_module->seat, &now, code,
             pressed != 0 ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
             STATE_UPDATE_AUTOMATIC);
}

int fifo_readable(int fd, uint32_t, void*) {
  char chunk[read_chunk];
  ssize_t got = 0;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) {
    the_module->pending.append(chunk, static_cast<size_t>(got));
  }
  size_t end = 0;
  while ((end = the_module->pending.find('\n')) != std::string::npos) {
    type_line(the_module->pending.substr(0, end));
    the_module->pending.erase(0, end + 1);
  }
  return 0;
}

void compositor_destroyed(wl_listener*, void*) {
  wl_event_source_remove(the_module->source);
  close(the_module->fifo);
  weston_seat_release(&the_module->seat);
  delete the_module;
  the_module = nullptr;
}

}  // namespace

extern "C" WL_EXPORT int wet_module_init(weston_compositor* compositor, int*, char**) {
  const char* path = std::getenv("WESTON_KEYS_FIFO");
  if (path == nullptr) {
    weston_log("weston_keys: WESTON_KEYS_FIFO names no FIFO\n");
    return -1;
  }
  // Opened for writing too, so that the FIFO never reads as ended between two writers.
  const int fifo = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fifo < 0) {
    weston_log("weston_keys: cannot open %s\n", path);
    return -1;
  }
  the_module = new keys_module{};
  the_module->fifo = fifo;
  weston_seat_init(&the_module->seat, compositor, seat_name);
  if (weston_seat_init_keyboard(&the_module->seat, nullptr) != 0) {
    weston_log("weston_keys: no keyboard (is xkb-data installed?)\n");
    return -1;
  }
  the_module->source = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), fifo,
                                            WL_EVENT_READABLE, fifo_readable, nullptr);
  the_module->destroyed.notify = compositor_destroyed;
  wl_signal_add(&compositor->destroy_signal, &the_module->destroyed);
  return 0;
}
