/*
 * Talks to the X server through the display and window that x11_of takes out of SDL, sharing SDL's
 * own connection and event queue. Full-screen has two routes: before the window is mapped its
 * state property is written directly, then x11_show_marked maps it and waits; afterwards a message
 * to the root window asks the window manager. The remaining functions read properties and
 * attributes by round trips, and leave the caller's variables untouched when they fail.
 */
#include "x11_desktop.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <X11/Xatom.h>

#include <chrono>

namespace pc {

namespace {

// The actions of a _NET_WM_STATE request, and its source: a normal application.
constexpr long state_remove = 0;
constexpr long state_add = 1;
constexpr long source_application = 1;

// A window manager that follows the desktop standard names its own window on the root window.
bool has_window_manager(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &value);
  // Freed before the result is judged, since Xlib can hand back a buffer even for a property with
  // no items.
  if (value != nullptr) XFree(value);
  return status == Success && type == XA_WINDOW && count == 1;
}

}  // namespace

x11_window x11_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL fills the struct only for a version it recognises, so this has to come before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

bool x11_mark_fullscreen(const x11_window& x) {
  if (x.display == nullptr || !has_window_manager(x.display)) return false;
  Atom fullscreen = XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False);
  // Appending keeps the states already in the property. Format 32 means an array of longs to Xlib,
  // and an Atom is as wide as one.
  XChangeProperty(x.display, x.window, XInternAtom(x.display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeAppend, reinterpret_cast<unsigned char*>(&fullscreen), 1);
  return true;
}

bool x11_show_marked(const x11_window& x, int timeout_ms, int wake_fd) {
  if (x.display == nullptr) return false;
  XMapRaised(x.display, x.window);
  XFlush(x.display);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    XEvent event;
    // The queue is checked before each sleep: an event Xlib has already read no longer makes the
    // connection readable, so poll alone could miss it.
    if (XCheckTypedWindowEvent(x.display, x.window, MapNotify, &event) == True) {
      XPutBackEvent(x.display, &event);
      return true;
    }
    // Counted afresh each turn, so unrelated events can't stretch the wait: of 1000 ms, a wake-up
    // after 300 leaves 700.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched[] = {{ConnectionNumber(x.display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    if (poll(watched, 2, static_cast<int>(left.count())) > 0 &&
        (watched[1].revents & POLLIN) != 0) {
      // Nothing is read from wake_fd, so it stays readable for whoever handles it.
      return false;
    }
  }
}

void x11_set_fullscreen(const x11_window& x, bool fullscreen) {
  if (x.display == nullptr) return;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = x.window;
  event.xclient.message_type = XInternAtom(x.display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = fullscreen ? state_add : state_remove;
  event.xclient.data.l[1] =
      static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = source_application;
  // A window manager selects these masks on the root window, which is how the message reaches it.
  XSendEvent(x.display, DefaultRootWindow(x.display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(x.display);
}

void x11_ignore_property_changes(const x11_window& x) {
  if (x.display == nullptr) return;
  XWindowAttributes attributes = {};
  if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) return;
  // XSelectInput replaces this client's whole mask, so the present one is passed back with a
  // single bit cleared; a bare mask would cut off SDL's other events.
  XSelectInput(x.display, x.window, attributes.your_event_mask & ~PropertyChangeMask);
  XFlush(x.display);
}

frame_report x11_frame_extents(const x11_window& x, int& top, int& left, int& bottom, int& right) {
  if (x.display == nullptr) return frame_report::never;
  constexpr long sides = 4;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  const int status =
      XGetWindowProperty(x.display, x.window, XInternAtom(x.display, "_NET_FRAME_EXTENTS", False),
                         0, sides, False, XA_CARDINAL, &type, &format, &count, &after, &value);
  frame_report report = frame_report::unknown;
  if (status == Success && type == XA_CARDINAL && format == 32 && count == sides) {
    // In the order of the standard: left, right, top, bottom.
    const auto* extents = reinterpret_cast<const long*>(value);
    // Format 32 items arrive as longs, 8 bytes each on 64-bit Linux. Values 1, 1, 24, 2 give left
    // 1, right 1, top 24, bottom 2.
    left = static_cast<int>(extents[0]);
    right = static_cast<int>(extents[1]);
    top = static_cast<int>(extents[2]);
    bottom = static_cast<int>(extents[3]);
    report = frame_report::reported;
  }
  if (value != nullptr) XFree(value);
  return report;
}

bool x11_window_size(const x11_window& x, int& width, int& height) {
  if (x.display == nullptr) return false;
  XWindowAttributes attributes = {};
  if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

}  // namespace pc
