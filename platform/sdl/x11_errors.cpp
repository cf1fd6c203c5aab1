/*
 * Filters X errors and watches for the loss of one window. A loss is noticed by two paths, a
 * refused request in filter_error or a DestroyNotify passed on by SDL, and both set the same flag,
 * which x11_window_destroyed reads.
 */
#include "x11_errors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace pc {

namespace {

XErrorHandler previous_handler = nullptr;
XID ignored_resource = 0;
Window watched = None;
bool destroyed = false;  // Xlib calls the handler on the thread that made the request: SDL's own

int filter_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  if (ignored_resource != 0 && error->resourceid == ignored_resource) return 0;
  if (watched != None && error->resourceid == watched &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    destroyed = true;
    return 0;
  }
  return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}  // namespace

void x11_ignore_stale_wakeups() {
  // A second installation would get filter_error back as the previous handler, which would then
  // call itself without end.
  if (previous_handler != nullptr) return;
  previous_handler = XSetErrorHandler(filter_error);
}

void x11_ignore_errors_of(unsigned long resource) {
  ignored_resource = resource;
}

void x11_watch_window(unsigned long window) {
  if (window == None) return;
  watched = window;
  // SDL leaves these events off by default; without this x11_note_event would see none.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void x11_note_event(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched) destroyed = true;
}

bool x11_window_destroyed() {
  return destroyed;
}

}  // namespace pc
