// A window manager deaf to most of what a window asks of it. It redirects the root window's map
// and configure requests and names itself as the desktop standard asks; then, by its argument:
//   deaf_window_manager
//     never maps a window, and only reads its events
//   deaf_window_manager zero | late <milliseconds> | never
//     maps each window and gives it the size and place it asks for, without a frame of its own,
//     and reports the frame (_NET_FRAME_EXTENTS) as zero on every side before the window is mapped,
//     as a title bar of 24 and borders of 4 that many milliseconds after it was mapped, or never
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

enum class frame_mode { unmapped, zero, late, never };

struct late_report {
  Window window;
  steady::time_point due;
};

// In the order of the standard: left, right, top, bottom.
constexpr long no_frame[] = {0, 0, 0, 0};
constexpr long late_frame[] = {4, 4, 24, 4};

void report_frame(Display* display, Window window, const long (&extents)[4]) {
  XChangeProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(extents), 4);
}

void configure_as_asked(Display* display, const XConfigureRequestEvent& request) {
  XWindowChanges changes = {};
  changes.x = request.x;
  changes.y = request.y;
  changes.width = request.width;
  changes.height = request.height;
  changes.border_width = request.border_width;
  changes.sibling = request.above;
  changes.stack_mode = request.detail;
  XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
}

bool parse_mode(int argc, char** argv, frame_mode& mode, std::chrono::milliseconds& delay) {
  if (argc == 1) {
    mode = frame_mode::unmapped;
  } else if (argc == 2 && std::strcmp(argv[1], "zero") == 0) {
    mode = frame_mode::zero;
  } else if (argc == 2 && std::strcmp(argv[1], "never") == 0) {
    mode = frame_mode::never;
  } else if (argc == 3 && std::strcmp(argv[1], "late") == 0) {
    mode = frame_mode::late;
    delay = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
  } else {
    return false;
  }
  return true;
}

// A window gone before its late report is no fault of the manager's.
int ignore_error(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  frame_mode mode = frame_mode::unmapped;
  std::chrono::milliseconds delay{0};
  if (!parse_mode(argc, argv, mode, delay)) {
    std::fprintf(stderr, "usage: deaf_window_manager [zero | late <milliseconds> | never]\n");
    return 2;
  }
  // A display number just given up by another server can refuse for a moment on a busy machine.
  Display* display = nullptr;
  for (int tries = 0; display == nullptr && tries < 100; ++tries) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (display == nullptr) {
    std::fprintf(stderr, "deaf_window_manager: cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
  Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  for (Window on : {root, check}) {
    XChangeProperty(display, on, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
  }
  XSync(display, False);
  XSetErrorHandler(ignore_error);
  std::vector<late_report> pending;
  pollfd connection = {ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    const steady::time_point now = steady::now();
    int wait_ms = -1;
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->due <= now) {
        report_frame(display, it->window, late_frame);
        it = pending.erase(it);
        continue;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(it->due - now).count();
      if (wait_ms < 0 || left < wait_ms) wait_ms = static_cast<int>(left);
      ++it;
    }
    XFlush(display);
    if (XPending(display) == 0) {
      poll(&connection, 1, wait_ms);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (mode == frame_mode::unmapped) continue;
    if (event.type == ConfigureRequest) configure_as_asked(display, event.xconfigurerequest);
    if (event.type != MapRequest) continue;
    const Window window = event.xmaprequest.window;
    if (mode == frame_mode::zero) report_frame(display, window, no_frame);
    XMapWindow(display, window);
    if (mode == frame_mode::late) pending.push_back({window, steady::now() + delay});
  }
}
