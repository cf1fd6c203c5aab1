#include "x11_cells.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "x11_desktop.h"

namespace pc {

namespace {

// A box is drawn in bands of at most this many bytes of 32-bit pixels, so that a whole window
// needs no copy of its own in the program.
constexpr size_t band_bytes = size_t{64} * 1024;
constexpr int channel_scale = 0x101;          // 8 bits of a colour to the 16 of an X colour
constexpr int colors_kept = color_count + 1;  // the palette, and black for the bars
// Visuals of colour cells are of so few bits; a screen of more is not asked.
constexpr int most_cell_bits = 8;

struct cell {
  rgb color;
  unsigned long pixel;
  bool owned;  // taken from the colormap, so given back at the close
};

struct cells_state {
  Display* display = nullptr;
  Window window = 0;
  Colormap colormap = 0;
  GC gc = nullptr;
  int depth = 0;
  int pixel_bits = 0;  // 8, 16 or 32
  std::vector<cell> taken;
  std::vector<uint32_t> wide;   // a band's pixels, 32 bits each
  std::vector<uint8_t> narrow;  // the same in the visual's own size
};

cells_state xc;

bool is_cell_visual(const Visual* visual) {
  return visual->c_class == PseudoColor || visual->c_class == StaticColor ||
         visual->c_class == GrayScale || visual->c_class == StaticGray;
}

int pixel_bits_of(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  if (formats == nullptr) return 0;
  int bits = 0;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  XFree(formats);
  return bits == 8 || bits == 16 || bits == 32 ? bits : 0;
}

// The band's 32-bit pixels in the visual's own size, row after row.
const char* narrowed(int count) {
  if (xc.pixel_bits == 32) return reinterpret_cast<const char*>(xc.wide.data());
  xc.narrow.resize(static_cast<size_t>(count) * static_cast<size_t>(xc.pixel_bits / 8));
  const auto wide_end = xc.wide.begin() + count;
  if (xc.pixel_bits == 8) {
    std::transform(xc.wide.begin(), wide_end, xc.narrow.begin(),
                   [](uint32_t p) { return static_cast<uint8_t>(p); });
  } else {
    std::transform(xc.wide.begin(), wide_end, reinterpret_cast<uint16_t*>(xc.narrow.data()),
                   [](uint32_t p) { return static_cast<uint16_t>(p); });
  }
  return reinterpret_cast<const char*>(xc.narrow.data());
}

}  // namespace

void x11_cells_choose_visual() {
  SDL_DisplayMode mode = {};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || SDL_BITSPERPIXEL(mode.format) > most_cell_bits) {
    return;
  }
  // SDL names no display before its first window: a connection of the program's own asks.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  if (is_cell_visual(visual)) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID,
                std::to_string(XVisualIDFromVisual(visual)).c_str());
  }
  XCloseDisplay(display);
}

bool x11_cells_open(const x11_window& x) {
  x11_cells_close();
  if (x.display == nullptr) return false;
  XWindowAttributes attributes = {};
  if (XGetWindowAttributes(x.display, x.window, &attributes) == 0 ||
      !is_cell_visual(attributes.visual)) {
    return false;
  }
  const int bits = pixel_bits_of(x.display, attributes.depth);
  if (bits == 0) return false;
  xc.display = x.display;
  xc.window = x.window;
  xc.depth = attributes.depth;
  xc.pixel_bits = bits;
  xc.colormap = attributes.colormap;
  Screen* screen = attributes.screen;
  if (attributes.visual == DefaultVisualOfScreen(screen)) {
    xc.colormap = DefaultColormapOfScreen(screen);
    XSetWindowColormap(x.display, x.window, xc.colormap);
  }
  xc.gc = XCreateGC(x.display, x.window, 0, nullptr);
  return xc.gc != nullptr;
}

uint32_t x11_cells_pixel(const rgb& c) {
  for (const cell& k : xc.taken) {
    if (k.color.r == c.r && k.color.g == c.g && k.color.b == c.b) {
      return static_cast<uint32_t>(k.pixel);
    }
  }
  XColor wanted = {};
  wanted.red = static_cast<unsigned short>(c.r * channel_scale);
  wanted.green = static_cast<unsigned short>(c.g * channel_scale);
  wanted.blue = static_cast<unsigned short>(c.b * channel_scale);
  wanted.flags = DoRed | DoGreen | DoBlue;
  const bool owned = XAllocColor(xc.display, xc.colormap, &wanted) != 0;
  const unsigned long pixel =
      owned ? wanted.pixel : BlackPixel(xc.display, DefaultScreen(xc.display));
  // Only the palette's colours are asked for, so the list stays short.
  if (xc.taken.size() < colors_kept) xc.taken.push_back({c, pixel, owned});
  return static_cast<uint32_t>(pixel);
}

void x11_cells_show(const index_picture& picture, const color_table& colors, const dirty_box& box,
                    const placement& where, const SDL_Rect& in_window) {
  if (xc.display == nullptr || in_window.w <= 0 || in_window.h <= 0) return;
  const int width = in_window.w;
  const int band_rows =
      std::clamp(static_cast<int>(band_bytes / (static_cast<size_t>(width) * sizeof(uint32_t))), 1,
                 in_window.h);
  xc.wide.resize(static_cast<size_t>(width) * static_cast<size_t>(band_rows));
  XImage image = {};
  image.width = width;
  image.format = ZPixmap;
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = xc.pixel_bits;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = xc.pixel_bits;
  image.depth = xc.depth;
  image.bits_per_pixel = xc.pixel_bits;
  image.bytes_per_line = width * xc.pixel_bits / 8;
  const int bottom = in_window.y + in_window.h;
  for (int top = in_window.y; top < bottom; top += band_rows) {
    const int rows = std::min(band_rows, bottom - top);
    const placement shifted = {where.scale, where.x - in_window.x, where.y - top};
    scale_into(picture, colors, box, shifted, xc.wide.data(),
               width * static_cast<int>(sizeof(uint32_t)), width, rows);
    image.height = rows;
    image.data = const_cast<char*>(narrowed(width * rows));
    XInitImage(&image);
    XPutImage(xc.display, xc.window, xc.gc, &image, 0, 0, in_window.x, top,
              static_cast<unsigned>(width), static_cast<unsigned>(rows));
  }
}

void x11_cells_close() {
  if (xc.display == nullptr) return;
  std::vector<unsigned long> pixels;
  for (const cell& k : xc.taken) {
    if (k.owned) pixels.push_back(k.pixel);
  }
  if (!pixels.empty()) {
    XFreeColors(xc.display, xc.colormap, pixels.data(), static_cast<int>(pixels.size()), 0);
  }
  if (xc.gc != nullptr) XFreeGC(xc.display, xc.gc);
  xc = {};
}

}  // namespace pc
