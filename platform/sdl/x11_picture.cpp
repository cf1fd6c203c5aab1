#include "x11_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

#include "x11_desktop.h"
#include "x11_errors.h"

namespace pc {

namespace {

constexpr int pixmap_depth = 24;
constexpr int pixel_bits = 32;
constexpr int render_major = 0, render_minor = 6;  // transforms and filters
// A box is sent in bands of at most this many bytes, so that a whole picture needs no copy of
// its own in the program.
constexpr size_t band_bytes = size_t{64} * 1024;
constexpr int fixed_one = 1 << 16;  // 1 in Render's 16.16 fixed point
// The largest picture coordinate a transform must carry exactly, in picture pixels.
constexpr int picture_extent = screen_width > screen_height ? screen_width : screen_height;

struct picture_state {
  Display* display = nullptr;
  Pixmap pixmap = 0;
  GC gc = nullptr;
  Picture source = 0;  // the pixmap, transformed to the window's scale
  Picture target = 0;  // the window
  int scale = 0;       // of the source's transform; 0 before the first
};

picture_state xp;

bool has_render(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  return XRenderQueryExtension(display, &event_base, &error_base) == True &&
         XRenderQueryVersion(display, &major, &minor) != 0 &&
         (major > render_major || (major == render_major && minor >= render_minor));
}

bool has_pixmaps_of_32_bits(Display* display) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  if (formats == nullptr) return false;
  const bool found = std::any_of(formats, formats + count, [](const XPixmapFormatValues& f) {
    return f.depth == pixmap_depth && f.bits_per_pixel == pixel_bits;
  });
  XFree(formats);
  return found;
}

bool open_failed = false;
int note_failure(Display*, XErrorEvent*) {
  open_failed = true;
  return 0;
}

void free_resources() {
  if (xp.display == nullptr) return;
  if (xp.target != 0) XRenderFreePicture(xp.display, xp.target);
  if (xp.source != 0) XRenderFreePicture(xp.display, xp.source);
  if (xp.gc != nullptr) XFreeGC(xp.display, xp.gc);
  if (xp.pixmap != 0) XFreePixmap(xp.display, xp.pixmap);
  xp = {};
}

// Each window pixel's centre, taken back through the transform, must land inside the picture
// pixel it belongs to: at scale s the centres lie 0.5 / s from that pixel's edges. 1 / s in 16.16
// fixed point is off by d / (65536 s) with d = round(65536 / s) s - 65536, an error that grows
// across the picture to extent |d| / 65536, besides two units of rounding in the server. Where
// that stays inside the margin the transform is affine, which servers scale fast; elsewhere it
// divides by s in its projective row instead, exact but slow.
void set_scale(int scale) {
  if (scale == xp.scale) return;
  XTransform transform = {};
  const int inverse = (fixed_one + scale / 2) / scale;
  const int d = std::abs(inverse * scale - fixed_one);
  if (int64_t{scale} * (int64_t{picture_extent} * d + 2) < fixed_one / 2) {
    transform.matrix[0][0] = transform.matrix[1][1] = inverse;
    transform.matrix[2][2] = fixed_one;
  } else {
    transform.matrix[0][0] = transform.matrix[1][1] = fixed_one;
    transform.matrix[2][2] = scale * fixed_one;
  }
  XRenderSetPictureTransform(xp.display, xp.source, &transform);
  xp.scale = scale;
}

void send_box(const index_picture& picture, const color_table& colors, const dirty_box& box) {
  const int width = box.x1 - box.x0 + 1;
  const int pitch = width * static_cast<int>(sizeof(uint32_t));
  const int band_rows =
      std::clamp(static_cast<int>(band_bytes / static_cast<size_t>(pitch)), 1, box.y1 - box.y0 + 1);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(band_rows));
  XImage image = {};
  image.width = width;
  image.format = ZPixmap;
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = pixel_bits;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = pixel_bits;
  image.depth = pixmap_depth;
  image.bytes_per_line = pitch;
  image.bits_per_pixel = pixel_bits;
  image.red_mask = x11_picture_pixel({0xFF, 0, 0});
  image.green_mask = x11_picture_pixel({0, 0xFF, 0});
  image.blue_mask = x11_picture_pixel({0, 0, 0xFF});
  image.data = reinterpret_cast<char*>(pixels.data());
  for (int top = box.y0; top <= box.y1; top += band_rows) {
    const int rows = std::min(band_rows, box.y1 - top + 1);
    const dirty_box band = {box.x0, top, box.x1, top + rows - 1};
    scale_into(picture, colors, band, {1, -box.x0, -top}, pixels.data(), pitch, width, rows);
    image.height = rows;
    XInitImage(&image);
    XPutImage(xp.display, xp.pixmap, xp.gc, &image, 0, 0, box.x0, top, static_cast<unsigned>(width),
              static_cast<unsigned>(rows));
  }
}

}  // namespace

bool x11_picture_open(const x11_window& x) {
  x11_picture_close();
  if (x.display == nullptr || !has_render(x.display) || !has_pixmaps_of_32_bits(x.display)) {
    return false;
  }
  XRenderPictFormat* picture_format = XRenderFindStandardFormat(x.display, PictStandardRGB24);
  if (picture_format == nullptr) return false;

  // Anything refused here means the way is closed; the errors are the program's to read, once.
  XSync(x.display, False);
  open_failed = false;
  const XErrorHandler before = XSetErrorHandler(note_failure);
  XWindowAttributes attributes = {};
  XRenderPictFormat* window_format = nullptr;
  // Into a window of colour cells (an 8-bit PseudoColor screen) Render composites through a
  // colour cube of its own, in colours near the picture's but not its own; that window is
  // x11_cells's.
  if (XGetWindowAttributes(x.display, x.window, &attributes) != 0 &&
      (attributes.visual->c_class == TrueColor || attributes.visual->c_class == DirectColor)) {
    window_format = XRenderFindVisualFormat(x.display, attributes.visual);
  }
  if (window_format != nullptr) {
    xp.display = x.display;
    xp.pixmap = XCreatePixmap(x.display, x.window, screen_width, screen_height, pixmap_depth);
    xp.gc = XCreateGC(x.display, xp.pixmap, 0, nullptr);
    xp.source = XRenderCreatePicture(x.display, xp.pixmap, picture_format, 0, nullptr);
    XRenderSetPictureFilter(x.display, xp.source, FilterNearest, nullptr, 0);
    xp.target = XRenderCreatePicture(x.display, x.window, window_format, 0, nullptr);
    XSync(x.display, False);
  }
  const bool opened = window_format != nullptr && !open_failed;
  if (!opened) {
    free_resources();
    XSync(x.display, False);
  }
  XSetErrorHandler(before);
  // The server frees the window's picture with the window, which another client may destroy
  // before the program hears of it: what is then drawn there, and the picture's own freeing, are
  // refused, and that is no fault.
  if (opened) x11_ignore_errors_of(xp.target);
  return opened;
}

void x11_picture_show(const index_picture& picture, const color_table& colors, const dirty_box& box,
                      const placement& where, const SDL_Rect& in_window) {
  if (xp.display == nullptr || in_window.w <= 0 || in_window.h <= 0) return;
  send_box(picture, colors, box);
  set_scale(where.scale);
  // Source coordinates are window pixels from the picture's corner, before the transform.
  XRenderComposite(xp.display, PictOpSrc, xp.source, None, xp.target, in_window.x - where.x,
                   in_window.y - where.y, 0, 0, in_window.x, in_window.y,
                   static_cast<unsigned>(in_window.w), static_cast<unsigned>(in_window.h));
}

void x11_picture_flush() {
  if (xp.display != nullptr) XFlush(xp.display);
}

void x11_picture_close() {
  free_resources();
}

}  // namespace pc
