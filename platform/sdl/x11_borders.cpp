/*
 * Has the X server paint the four bars around the picture with one black graphics context, made on
 * opening and freed on closing. The context's display is kept with it, so filling does nothing
 * before a successful open or after a close. Opening closes first, so it can be repeated.
 */
#include "x11_borders.h"

#include "x11_window.h"

namespace pc {

namespace {

Display* gc_display = nullptr;
GC black_gc = nullptr;

}  // namespace

bool x11_borders_open(SDL_Window* window) {
  x11_borders_close();
  const x11_window x = x11_of(window);
  if (x.display == nullptr) return false;
  black_gc = XCreateGC(x.display, x.window, 0, nullptr);
  if (black_gc == nullptr) return false;
  gc_display = x.display;
  XSetForeground(x.display, black_gc, BlackPixel(x.display, DefaultScreen(x.display)));
  return true;
}

void x11_fill_around(SDL_Window* window, const SDL_Rect& picture) {
  const x11_window x = x11_of(window);
  if (x.display == nullptr || x.display != gc_display) return;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  const int below = picture.y + picture.h;
  const int right = picture.x + picture.w;
  // Top and bottom span the full width, left and right only the picture's height, so none overlap.
  // In 1920 x 1080 a 1280 x 960 picture at (320, 60) leaves 1920 x 60 bars at y 0 and 1020, and
  // 320 x 960 bars at x 0 and 1600.
  XRectangle bars[] = {
      {0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(picture.y)},
      {0, static_cast<short>(below), static_cast<unsigned short>(width),
       static_cast<unsigned short>(height - below)},
      {0, static_cast<short>(picture.y), static_cast<unsigned short>(picture.x),
       static_cast<unsigned short>(picture.h)},
      {static_cast<short>(right), static_cast<short>(picture.y),
       static_cast<unsigned short>(width - right), static_cast<unsigned short>(picture.h)}};
  XFillRectangles(x.display, x.window, black_gc, bars, sizeof bars / sizeof bars[0]);
}

void x11_borders_close() {
  if (black_gc != nullptr) XFreeGC(gc_display, black_gc);
  black_gc = nullptr;
  gc_display = nullptr;
}

}  // namespace pc
