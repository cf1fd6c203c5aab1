#include "x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace pc {

namespace {

XErrorHandler previous_handler = nullptr;
XID ignored_resource = 0;

int filter_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  if (ignored_resource != 0 && error->resourceid == ignored_resource) return 0;
  return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}  // namespace

void x11_ignore_stale_wakeups() {
  if (previous_handler != nullptr) return;
  previous_handler = XSetErrorHandler(filter_error);
}

void x11_ignore_errors_of(unsigned long resource) {
  ignored_resource = resource;
}

}  // namespace pc
