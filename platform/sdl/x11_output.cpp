#include "x11_output.h"

#include <cstdlib>

#include "desktop_placement.h"
#include "x11_cells.h"
#include "x11_desktop.h"
#include "x11_errors.h"
#include "x11_picture.h"

namespace pc {

namespace {

struct x11_output_state {
  Display* display = nullptr;
  GC black_gc = nullptr;
  int width = 0, height = 0;       // the window's size in pixels, as measured
  SDL_Surface* surface = nullptr;  // SDL's framebuffer, where the server does not scale
  void (*fullscreen_by)(SDL_Window* window, bool fullscreen) = nullptr;
};

x11_output_state xo;

bool open_bars(SDL_Window* window) {
  const x11_window x = x11_of(window);
  if (x.display == nullptr) return false;
  xo.black_gc = XCreateGC(x.display, x.window, 0, nullptr);
  if (xo.black_gc == nullptr) return false;
  xo.display = x.display;
  XSetForeground(x.display, xo.black_gc, BlackPixel(x.display, DefaultScreen(x.display)));
  return true;
}

// Fills the window black outside the picture's rectangle.
void fill_around(SDL_Window* window, const SDL_Rect& picture) {
  const x11_window x = x11_of(window);
  if (x.display == nullptr || x.display != xo.display) return;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  const int below = picture.y + picture.h;
  const int right = picture.x + picture.w;
  XRectangle bars[] = {
      {0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(picture.y)},
      {0, static_cast<short>(below), static_cast<unsigned short>(width),
       static_cast<unsigned short>(height - below)},
      {0, static_cast<short>(picture.y), static_cast<unsigned short>(picture.x),
       static_cast<unsigned short>(picture.h)},
      {static_cast<short>(right), static_cast<short>(picture.y),
       static_cast<unsigned short>(width - right), static_cast<unsigned short>(picture.h)}};
  XFillRectangles(x.display, x.window, xo.black_gc, bars, sizeof bars / sizeof bars[0]);
}

// A whole update's boxes lie edge to edge: everything outside them is black.
void fill_around_whole(SDL_Window* window, const screen_update& update, const placement& where) {
  if (!update.whole) return;
  dirty_box drawn;
  for (const dirty_box& box : update.boxes) drawn.include(box);
  fill_around(window, window_rect(where, drawn, xo.width, xo.height));
}

bool measure_window(SDL_Window* window, int& width, int& height) {
  SDL_GetWindowSizeInPixels(window, &xo.width, &xo.height);
  width = xo.width;
  height = xo.height;
  return true;
}

void show_scaled(SDL_Window* window, const screen_update& update, const color_table& colors,
                 const placement& where) {
  fill_around_whole(window, update, where);
  for (const dirty_box& box : update.boxes) {
    x11_picture_show(*update.picture, colors, box, where,
                     window_rect(where, box, xo.width, xo.height));
  }
  x11_picture_flush();
}

void show_in_cells(SDL_Window* window, const screen_update& update, const color_table& colors,
                   const placement& where) {
  fill_around_whole(window, update, where);
  for (const dirty_box& box : update.boxes) {
    x11_cells_show(*update.picture, colors, box, where,
                   window_rect(where, box, xo.width, xo.height));
  }
  XFlush(xo.display);
}

bool measure_framebuffer(SDL_Window* window, int& width, int& height) {
  xo.surface = SDL_GetWindowSurface(window);
  if (xo.surface == nullptr) return false;
  xo.width = width = xo.surface->w;
  xo.height = height = xo.surface->h;
  return true;
}

uint32_t framebuffer_pixel(const rgb& c) {
  return SDL_MapRGB(xo.surface->format, c.r, c.g, c.b);
}

void show_in_framebuffer(SDL_Window* window, const screen_update& update, const color_table& colors,
                         const placement& where) {
  fill_around_whole(window, update, where);
  std::vector<SDL_Rect> rects;
  draw_into_surface(xo.surface, update, colors, where, rects);
  if (!rects.empty()) {
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
  }
}

void set_fullscreen(SDL_Window* window, bool fullscreen) {
  xo.fullscreen_by(window, fullscreen);
}

void close_bars() {
  if (xo.black_gc != nullptr) XFreeGC(xo.display, xo.black_gc);
  xo = {};
}

const window_output scaled_output = {
    .measure = measure_window,
    .pixel = x11_picture_pixel,
    .show = show_scaled,
    .set_fullscreen = set_fullscreen,
    .placed = x11_ignore_property_changes,
    .close =
        [] {
          x11_picture_close();
          close_bars();
        },
};

const window_output cells_output = {
    .measure = measure_window,
    .pixel = x11_cells_pixel,
    .show = show_in_cells,
    .set_fullscreen = set_fullscreen,
    .placed = x11_ignore_property_changes,
    .close =
        [] {
          x11_cells_close();
          close_bars();
        },
};

const window_output framebuffer_output = {
    .measure = measure_framebuffer,
    .pixel = framebuffer_pixel,
    .show = show_in_framebuffer,
    .set_fullscreen = set_fullscreen,
    .placed = x11_ignore_property_changes,
    .close = close_bars,
};

// An SDL renderer presents the whole surface over the window, bars and all: SDL's own framebuffer
// output draws them into it, and the window's full-screen stays this module's.
const window_output* renderer_output() {
  static const window_output output = [] {
    window_output o = *sdl_framebuffer_output();
    o.set_fullscreen = set_fullscreen;
    o.placed = x11_ignore_property_changes;
    o.close = [] {
      sdl_framebuffer_output()->close();
      close_bars();
    };
    return o;
  }();
  return &output;
}

// With no window manager the window is laid over the whole screen by the program itself: SDL's
// full-screen there believes in a size the window never gets.
void start_fullscreen(SDL_Window* window, int map_wait_ms, int wake_fd) {
  if (x11_mark_fullscreen(window)) {
    xo.fullscreen_by = x11_set_fullscreen;
    x11_show_marked(window, map_wait_ms, wake_fd);
  } else {
    xo.fullscreen_by = lay_over_screen;
    lay_over_screen(window, true);
    SDL_ShowWindow(window);
  }
  // The window manager's size is waiting: taken in now, the first picture is drawn at it. The
  // window's events so far (shown, exposed, resized) ask only for that first picture.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_WINDOWEVENT);
}

}  // namespace

const window_output* open_x11_output(SDL_Window* window, bool windowed, int map_wait_ms,
                                     int wake_fd) {
  x11_watch_window(window);
  close_bars();
  const bool bars = open_bars(window);
  // SDL_FRAMEBUFFER_ACCELERATION in the environment asks for SDL's own way of drawing a window.
  const bool sdl_draws = std::getenv("SDL_FRAMEBUFFER_ACCELERATION") != nullptr;
  const bool scaled = bars && !sdl_draws && x11_picture_open(window);
  // SDL's framebuffer knows only visuals of direct colours, and its renderer draws none other.
  const bool in_cells = bars && !scaled && x11_cells_open(window);
  xo.fullscreen_by = sdl_fullscreen;
  if (!windowed) start_fullscreen(window, map_wait_ms, wake_fd);
  if (scaled) return &scaled_output;
  if (in_cells) return &cells_output;
  return sdl_renderer_asked() ? renderer_output() : &framebuffer_output;
}

}  // namespace pc
