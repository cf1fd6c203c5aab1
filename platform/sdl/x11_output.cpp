#include "x11_output.h"

#include <cstdlib>
#include <cstring>

#include "desktop_placement.h"
#include "x11_cells.h"
#include "x11_desktop.h"
#include "x11_errors.h"
#include "x11_picture.h"

namespace pc {

namespace {

// What SDL_FRAMEBUFFER_ACCELERATION in the environment asks of SDL's drawing of the window, read
// once before the window is made: nothing; SDL's framebuffer ("0", "false", "software"); or a
// renderer ("1", "opengl", ...), which presents the whole window itself.
enum class sdl_drawing { unasked, framebuffer, renderer };
sdl_drawing asked = sdl_drawing::unasked;

sdl_drawing sdl_drawing_asked() {
  const char* value = std::getenv("SDL_FRAMEBUFFER_ACCELERATION");
  if (value == nullptr) return sdl_drawing::unasked;
  if (std::strcmp(value, "0") == 0 || std::strcmp(value, "false") == 0 ||
      std::strcmp(value, "software") == 0) {
    return sdl_drawing::framebuffer;
  }
  return sdl_drawing::renderer;
}

struct x11_output_state {
  x11_window x;                    // the window's, taken as the output opens
  GC black_gc = nullptr;           // null where the server does not fill the bars
  int width = 0, height = 0;       // the window's size in pixels, as measured
  SDL_Surface* surface = nullptr;  // SDL's framebuffer, where the server does not scale
  void (*fullscreen_by)(SDL_Window* window, bool fullscreen) = nullptr;
};

x11_output_state xo;

bool open_bars() {
  Display* display = xo.x.display;
  if (display == nullptr) return false;
  xo.black_gc = XCreateGC(display, xo.x.window, 0, nullptr);
  if (xo.black_gc == nullptr) return false;
  XSetForeground(display, xo.black_gc, BlackPixel(display, DefaultScreen(display)));
  return true;
}

// Fills the window black outside the picture's rectangle.
void fill_around(SDL_Window* window, const SDL_Rect& picture) {
  if (xo.black_gc == nullptr) return;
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
  XFillRectangles(xo.x.display, xo.x.window, xo.black_gc, bars, sizeof bars / sizeof bars[0]);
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
  XFlush(xo.x.display);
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

void ask_window_manager(SDL_Window*, bool fullscreen) {
  x11_set_fullscreen(xo.x, fullscreen);
}

void ignore_property_changes(SDL_Window*) {
  x11_ignore_property_changes(xo.x);
}

// Frees the bars' GC and forgets the window.
void forget_window() {
  if (xo.black_gc != nullptr) XFreeGC(xo.x.display, xo.black_gc);
  xo = {};
}

const window_output scaled_output = {
    .measure = measure_window,
    .pixel = x11_picture_pixel,
    .show = show_scaled,
    .set_fullscreen = set_fullscreen,
    .placed = ignore_property_changes,
    .close =
        [] {
          x11_picture_close();
          forget_window();
        },
};

const window_output cells_output = {
    .measure = measure_window,
    .pixel = x11_cells_pixel,
    .show = show_in_cells,
    .set_fullscreen = set_fullscreen,
    .placed = ignore_property_changes,
    .close =
        [] {
          x11_cells_close();
          forget_window();
        },
};

const window_output framebuffer_output = {
    .measure = measure_framebuffer,
    .pixel = framebuffer_pixel,
    .show = show_in_framebuffer,
    .set_fullscreen = set_fullscreen,
    .placed = ignore_property_changes,
    .close = forget_window,
};

// An SDL renderer presents the whole surface over the window, bars and all: SDL's own framebuffer
// output draws them into it, and the window's full-screen stays this module's.
const window_output* renderer_output() {
  static const window_output output = [] {
    window_output o = *sdl_framebuffer_output();
    o.set_fullscreen = set_fullscreen;
    o.placed = ignore_property_changes;
    o.close = [] {
      sdl_framebuffer_output()->close();
      forget_window();
    };
    return o;
  }();
  return &output;
}

// With no window manager the window is laid over the whole screen by the program itself: SDL's
// full-screen there believes in a size the window never gets.
void start_fullscreen(SDL_Window* window, int map_wait_ms, int wake_fd) {
  if (x11_mark_fullscreen(xo.x)) {
    xo.fullscreen_by = ask_window_manager;
    x11_show_marked(xo.x, map_wait_ms, wake_fd);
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

// Takes over the drawing and full-screen of the window. A window that is to open full-screen,
// hidden until now, is shown so, waiting at most map_wait_ms for the window manager to map it or
// until wake_fd becomes readable.
const window_output* open_output(SDL_Window* window, bool windowed, int map_wait_ms, int wake_fd) {
  forget_window();
  xo.x = x11_of(window);
  x11_watch_window(xo.x.window);
  const bool bars = open_bars();
  // SDL_FRAMEBUFFER_ACCELERATION in the environment asks for SDL's own way of drawing a window.
  const bool scaled = bars && asked == sdl_drawing::unasked && x11_picture_open(xo.x);
  // SDL's framebuffer knows only visuals of direct colours, and its renderer draws none other.
  const bool in_cells = bars && !scaled && x11_cells_open(xo.x);
  xo.fullscreen_by = sdl_fullscreen;
  if (!windowed) start_fullscreen(window, map_wait_ms, wake_fd);
  if (scaled) return &scaled_output;
  if (in_cells) return &cells_output;
  return asked == sdl_drawing::renderer ? renderer_output() : &framebuffer_output;
}

void before_window() {
  asked = sdl_drawing_asked();
  // The server's own scaling (x11_picture), or failing that the window's own framebuffer (shared
  // memory), is far cheaper than a renderer: no GL threads, a wake-up only when the picture
  // changes. The environment's word, where it has one, is SDL's.
  if (asked == sdl_drawing::unasked) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // OpenGL takes a visual of its own.
  if (asked != sdl_drawing::renderer) x11_cells_choose_visual();
}

// SDL maps a full-screen X11 window first as a window, then enlarges it: drawn twice, and the
// title late. The window opens hidden instead, and the output marks it full-screen and shows it.
// An SDL renderer would make the window again for OpenGL as it starts: a new X window, the first
// one destroyed under the program's watch. Made for OpenGL from the start, it stays the one window.
Uint32 window_flags(bool windowed) {
  Uint32 flags = 0;
  if (!windowed) flags |= SDL_WINDOW_HIDDEN;
  if (asked == sdl_drawing::renderer) flags |= SDL_WINDOW_OPENGL;
  return flags;
}

frame_report frame_extents(window_frame& frame) {
  return x11_frame_extents(xo.x, frame.top, frame.left, frame.bottom, frame.right);
}

bool window_size(int& width, int& height) {
  return x11_window_size(xo.x, width, height);
}

const display_system x11_system = {
    .driver = "x11",
    .named_by = "DISPLAY",
    .before_start = x11_ignore_stale_wakeups,
    .before_window = before_window,
    .window_flags = window_flags,
    .open_output = open_output,
    .note_event = x11_note_event,
    .window_lost = x11_window_destroyed,
    .frame_extents = frame_extents,
    .window_size = window_size,
};

}  // namespace

const display_system& x11_display_system() {
  return x11_system;
}

}  // namespace pc
