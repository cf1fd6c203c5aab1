// Times the program's first picture in a window from outside, by a few pixels at a time, so that a
// look takes microseconds rather than the tenth of a second of a grab of the whole window.
//   picture_watch <window id> <started ms> <seconds>
// waits until the window shows its picture laid out for the window's size as it is then: the
// 640 x 480 picture at the largest whole scale that fits, centred (to the pixel, an odd pixel left
// over going right and down), not black just inside each of its corners and black just outside
// each where the window has room. Prints "<ms> <width>x<height> scale <scale>": how long after
// <started ms> (milliseconds of the calendar clock, as e2e_now_ms gives them) it first saw so,
// and the window's size then. Exit code 1 when it did not within <seconds>, or the window went.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int picture_width = 640;
constexpr int picture_height = 480;
constexpr auto look_interval = std::chrono::milliseconds(5);

bool window_gone = false;

// A look at a window just unmapped fails too (BadMatch), and is only repeated.
int note_error(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) window_gone = true;
  return 0;
}

int64_t calendar_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// -1 where the pixel cannot be read (the window unmapped, or gone).
int black_at(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  const bool black = (XGetPixel(image, 0, 0) & 0xFFFFFF) == 0;
  XDestroyImage(image);
  return black ? 1 : 0;
}

struct point {
  int x, y;
};

struct layout {
  int width = 0, height = 0, scale = 0;
};

bool laid_out(Display* display, Window window, layout& seen) {
  XWindowAttributes attributes = {};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  if (attributes.map_state != IsViewable) return false;
  const int width = attributes.width, height = attributes.height;
  int scale = 1;
  while ((scale + 1) * picture_width <= width && (scale + 1) * picture_height <= height) ++scale;
  seen = {width, height, scale};
  const int left = (width - picture_width * scale) / 2;
  const int top = (height - picture_height * scale) / 2;
  const int right = left + picture_width * scale - 1;
  const int bottom = top + picture_height * scale - 1;
  if (left < 0 || top < 0) return false;
  const point corners[] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  for (const point& corner : corners) {
    const int x = corner.x, y = corner.y;
    if (black_at(display, window, x, y) != 0) return false;
    const int beside_x = x == left ? x - 1 : x + 1;
    const int beside_y = y == top ? y - 1 : y + 1;
    if (beside_x >= 0 && beside_x < width && black_at(display, window, beside_x, y) != 1) {
      return false;
    }
    if (beside_y >= 0 && beside_y < height && black_at(display, window, x, beside_y) != 1) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: picture_watch <window id> <started ms> <seconds>\n");
    return 2;
  }
  const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const int64_t started_ms = std::strtoll(argv[2], nullptr, 10);
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(std::strtol(argv[3], nullptr, 10));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "picture_watch: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(note_error);
  layout seen;
  while (!laid_out(display, window, seen)) {
    if (window_gone || std::chrono::steady_clock::now() >= give_up) {
      std::printf("not laid out: the window %dx%d, scale %d%s\n", seen.width, seen.height,
                  seen.scale, window_gone ? ", gone" : "");
      return 1;
    }
    std::this_thread::sleep_for(look_interval);
  }
  std::printf("%lld %dx%d scale %d\n", static_cast<long long>(calendar_ms() - started_ms),
              seen.width, seen.height, seen.scale);
  XCloseDisplay(display);
  return 0;
}
