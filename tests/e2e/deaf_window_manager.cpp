// A window manager that takes every window and never maps one: it redirects the root window's
// map requests, names itself as the desktop standard asks, and then only reads its events.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <thread>

int main() {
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
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}
