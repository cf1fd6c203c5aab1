// The checks of the window tests (sdl_window_e2e.sh, window_scales.sh, wayland_e2e.sh) and of
// the terminal image test (terminal_image_e2e.sh), which drive the real program on an X server, a
// Wayland compositor or a terminal that draws images. What the program should show and play comes
// from running it in the scripted world with the same keys; the text screen is drawn the way the
// window draws it.
//
//   sdl_window_check screen <stage> <seconds> <output dir> [after ms]
//     waits until the screen shows one of the pictures of that stage, full-screen: the X screen
//     of DISPLAY, or without one Weston's output through weston-screenshooter; prints when the
//     scripted run first showed it ("at N ms"), and with an "after" only a picture first shown
//     later counts (the readout has moved on)
//   sdl_window_check terminal <stage> <seconds> <window id> <output dir>
//     the same for a terminal window that draws the graphics screens in its own pixels: the
//     picture is found where the window is not black, at a whole scale, and its colours may be
//     off by the rounding of sixel's percentages
//   sdl_window_check tones <raw audio file>
//     checks that the audio (SDL's disk driver: 16-bit mono at 48 kHz) holds the tones played
//
// The stages follow the keys the test sends: "title" (or "title_complete", with or without
// "PRESS A KEY"), "composed" (then "ê" typed), "prompt" (after Backspace, "1", Enter, "n", "n"),
// "counting" (after a key), "again" (after two more keys: stopped, then reset).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "machine.h"
#include "picture.h"
#include "program.h"
#include "screen_drawing.h"
#include "scripted.h"

namespace {

constexpr int64_t calendar_start = 1'700'000'000;
constexpr uint32_t audio_rate = 48000;
constexpr auto grab_interval = std::chrono::milliseconds(100);

struct stage {
  const char* name;
  int64_t from_ms, to_ms;  // virtual time in the scripted run
};
constexpr stage stages[] = {
    {"title", 0, 1000},
    {"title_complete", 0, 2500},  // "PRESS A KEY" too, for a test that
                                  // waits past it
    {"composed", 2000, 2400},     // "ê" typed at the minutes
    {"prompt", 4000, 5000},
    {"counting", 5000, 20000},
    {"again", 20500, 30000},
};

void script_the_keys() {
  scripted::key_at(1000, ' ');
  scripted::key_at(2000, 0x88);  // ê
  scripted::key_at(2400, '\b');
  scripted::text_at(2600, "1\r");
  scripted::key_at(3000, 'n');
  scripted::key_at(4000, 'n');
  scripted::key_at(5000, ' ');
  scripted::key_at(20000, 'x');
  scripted::key_at(20500, 'x');
  scripted::key_at(30000, 27);
}

struct held_picture {
  pc::index_picture pixels = {};
};

// The text screen as the window draws it, at one half of the blink.
scripted::picture text_picture(bool blink_on) {
  const pc::machine& m = pc::the_machine();
  auto held = std::make_unique<held_picture>();
  for (int row = 0; row < pc::text_rows; ++row) {
    for (int column = 0; column < pc::text_columns; ++column) {
      pc::draw_cell(held->pixels, row, column, pc::cell_look_at(m, row, column, blink_on));
    }
  }
  scripted::picture p;
  p.width = pc::screen_width;
  p.height = pc::screen_height;
  // cppcheck-suppress constVariable ; line is a reference to a const array already
  for (const auto& line : held->pixels) {
    for (uint8_t color : line) p.pixels.push_back(pc::vga_palette[color]);
  }
  return p;
}

std::string key_of(const scripted::picture& p) {
  return std::string(reinterpret_cast<const char*>(p.pixels.data()),
                     p.pixels.size() * sizeof(pc::rgb));
}

struct expected_picture {
  scripted::picture picture;
  int64_t first_ms = 0;  // when the scripted run first showed it
};
struct expectation {
  std::map<std::string, expected_picture> pictures;  // distinct, by their pixels
  std::vector<scripted::tone> tones;
};

expectation run_scripted(const stage* wanted) {
  expectation e;
  scripted::begin(calendar_start);
  script_the_keys();
  scripted::on_present([&] {
    const int64_t now = scripted::elapsed_ms();
    if (wanted == nullptr || now < wanted->from_ms || now >= wanted->to_ms) return;
    std::vector<scripted::picture> shown;
    if (pc::the_machine().mode == pc::display_mode::graphics) {
      shown.push_back(scripted::graphics_picture());
    } else {
      shown.push_back(text_picture(true));
      shown.push_back(text_picture(false));
    }
    for (scripted::picture& p : shown) {
      std::string key = key_of(p);
      e.pictures.emplace(std::move(key), expected_picture{std::move(p), now});
    }
  });
  const scripted::outcome o = scripted::run([] { run_program(); });
  if (o.how != scripted::ending::exit || o.exit_code != 2) {
    std::fprintf(stderr, "the scripted run ended unexpectedly: %s\n",
                 scripted::describe(o).c_str());
    std::exit(1);
  }
  e.tones = scripted::tones();
  return e;
}

scripted::picture grab_screen(Display* display, Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  scripted::picture p;
  if (image == nullptr) return p;
  p.width = attributes.width;
  p.height = attributes.height;
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<uint8_t>((pixel >> shift) & mask);
  };
  // On a screen of colour cells (an 8-bit PseudoColor one) a pixel is a cell of the colormap.
  const bool cells =
      attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor;
  std::map<unsigned long, pc::rgb> cell_colors;
  const auto cell_color = [&](unsigned long pixel) {
    const auto known = cell_colors.find(pixel);
    if (known != cell_colors.end()) return known->second;
    XColor c = {};
    c.pixel = pixel;
    XQueryColor(display, attributes.colormap, &c);
    constexpr int to_8_bits = 8;
    const pc::rgb color = {static_cast<uint8_t>(c.red >> to_8_bits),
                           static_cast<uint8_t>(c.green >> to_8_bits),
                           static_cast<uint8_t>(c.blue >> to_8_bits)};
    cell_colors.emplace(pixel, color);
    return color;
  };
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      if (cells) {
        p.pixels.push_back(cell_color(pixel));
      } else {
        p.pixels.push_back({channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                            channel(pixel, image->blue_mask)});
      }
    }
  }
  XDestroyImage(image);
  return p;
}

// weston-screenshooter writes the compositor's whole output as a PNG named after the time into
// the directory it runs in: it runs in an empty one, and the picture is read and removed.
scripted::picture grab_wayland(const std::string& scratch) {
  namespace fs = std::filesystem;
  scripted::picture p;
  fs::create_directories(scratch);
  const std::string command = "cd '" + scratch + "' && weston-screenshooter >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return p;
  for (const fs::directory_entry& shot : fs::directory_iterator(scratch)) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, shot.path().c_str()) != 0) {
      image.format = PNG_FORMAT_RGB;
      std::vector<pc::rgb> pixels(PNG_IMAGE_SIZE(image) / sizeof(pc::rgb));
      if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0) {
        p.width = static_cast<int>(image.width);
        p.height = static_cast<int>(image.height);
        p.pixels = std::move(pixels);
      }
    }
    png_image_free(&image);
    fs::remove(shot.path());
  }
  return p;
}

bool same_rgb(pc::rgb a, pc::rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

constexpr pc::rgb black = {0, 0, 0};

// Where a terminal shows the picture: the box of what is not black, at a whole scale; a scale
// of 0 when there is no such box.
pc::placement terminal_placement(const scripted::picture& screen) {
  int x0 = screen.width, y0 = screen.height, x1 = -1, y1 = -1;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      if (same_rgb(screen.at(x, y), black, 0)) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  const int scale = (x1 - x0 + 1) / pc::screen_width;
  if (scale < 1 || x1 - x0 + 1 != scale * pc::screen_width ||
      y1 - y0 + 1 != scale * pc::screen_height) {
    return {0, 0, 0};
  }
  return {scale, x0, y0};
}

// Pixels of the screen that differ from the picture scaled and placed on black.
int64_t differences(const scripted::picture& screen, const scripted::picture& expected,
                    const pc::placement& p, int tolerance) {
  int64_t count = 0;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const int px = x - p.x, py = y - p.y;
      const bool inside =
          px >= 0 && py >= 0 && px < pc::screen_width * p.scale && py < pc::screen_height * p.scale;
      const pc::rgb want = inside ? expected.at(px / p.scale, py / p.scale) : black;
      if (!same_rgb(screen.at(x, y), want, tolerance)) ++count;
    }
  }
  return count;
}

// The window's pixels through the percentages of a sixel colour register.
constexpr int sixel_tolerance = 2;

int check_screen(const char* stage_name, double seconds, const std::string& out_dir,
                 Window window = 0, int64_t after_ms = -1) {
  const stage* wanted = nullptr;
  for (const stage& s : stages) {
    if (std::strcmp(s.name, stage_name) == 0) wanted = &s;
  }
  if (wanted == nullptr) {
    std::fprintf(stderr, "no stage %s\n", stage_name);
    return 1;
  }
  const expectation e = run_scripted(wanted);
  const bool terminal = window != 0;
  Display* display = nullptr;
  std::function<scripted::picture()> grab;
  const char* x_display = std::getenv("DISPLAY");
  if (x_display != nullptr && *x_display != '\0') {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      std::fprintf(stderr, "cannot open the X display\n");
      return 1;
    }
    if (!terminal) window = DefaultRootWindow(display);
    grab = [display, window] { return grab_screen(display, window); };
  } else if (terminal) {
    std::fprintf(stderr, "a terminal window needs an X display\n");
    return 1;
  } else {
    grab = [scratch = out_dir + "/shots"] { return grab_wayland(scratch); };
  }
  const auto give_up = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  scripted::picture screen;
  int64_t fewest = INT64_MAX;
  const scripted::picture* nearest = nullptr;
  for (bool first = true; first || std::chrono::steady_clock::now() < give_up; first = false) {
    if (!first) std::this_thread::sleep_for(grab_interval);
    screen = grab();
    // A screenshot that failed is no picture: try again.
    if (screen.pixels.empty()) continue;
    const pc::placement placed =
        terminal ? terminal_placement(screen) : pc::place_picture(screen.width, screen.height);
    for (const auto& shown : e.pictures) {
      const expected_picture& expected = shown.second;
      if (placed.scale == 0) break;
      if (expected.first_ms <= after_ms) continue;
      const int64_t d =
          differences(screen, expected.picture, placed, terminal ? sixel_tolerance : 0);
      if (d == 0) {
        std::printf("screen shows the %s stage (%dx%d, scale %d at %d,%d) at %lld ms\n", stage_name,
                    screen.width, screen.height, placed.scale, placed.x, placed.y,
                    static_cast<long long>(expected.first_ms));
        if (display != nullptr) XCloseDisplay(display);
        return 0;
      }
      if (d < fewest) {
        fewest = d;
        nearest = &expected.picture;
      }
    }
  }
  if (display != nullptr) XCloseDisplay(display);

  const std::string base = out_dir + "/" + stage_name;
  scripted::write_png(screen, base + ".screen.png");
  if (nearest != nullptr) scripted::write_png(*nearest, base + ".expected.png");
  std::fprintf(stderr,
               "the screen does not show the %s stage: of %zu pictures the nearest differs in "
               "%lld pixels; see %s.screen.png and %s.expected.png\n",
               stage_name, e.pictures.size(), static_cast<long long>(fewest), base.c_str(),
               base.c_str());
  return 1;
}

struct heard_tone {
  double hz;
  double length_ms;
};

// Stretches of sound in the recording, split at silences longer than a few milliseconds.
std::vector<heard_tone> tones_in(const std::vector<int16_t>& samples) {
  constexpr size_t silence_gap = audio_rate * 5 / 1000;
  std::vector<heard_tone> heard;
  size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0) ++i;
    if (i == samples.size()) break;
    const size_t start = i;
    size_t last_sound = i, falls = 0;
    for (; i < samples.size() && i - last_sound <= silence_gap; ++i) {
      if (samples[i] != 0) last_sound = i;
      if (i > start && samples[i - 1] > 0 && samples[i] < 0) ++falls;
    }
    const double seconds = static_cast<double>(last_sound + 1 - start) / audio_rate;
    heard.push_back({static_cast<double>(falls) / seconds, seconds * 1000});
  }
  return heard;
}

int check_tones(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
  const std::vector<heard_tone> heard = tones_in(samples);
  // A tone that starts as the one before it ends, at the same pitch, sounds as one.
  std::vector<scripted::tone> played;
  for (const scripted::tone& t : run_scripted(nullptr).tones) {
    if (!played.empty() && played.back().hz == t.hz &&
        played.back().start_ms + played.back().length_ms == t.start_ms) {
      played.back().length_ms += t.length_ms;
    } else {
      played.push_back(t);
    }
  }

  std::printf("recording of %.1f s: ", static_cast<double>(samples.size()) / audio_rate);
  for (const heard_tone& t : heard) std::printf("%.0f Hz for %.0f ms; ", t.hz, t.length_ms);
  std::printf("\n");
  bool ok = heard.size() == played.size();
  for (size_t i = 0; ok && i < heard.size(); ++i) {
    // The disk driver writes a little faster than real time, and the fades add a little.
    const double length_ratio = heard[i].length_ms / static_cast<double>(played[i].length_ms);
    ok = std::abs(heard[i].hz - played[i].hz) <= played[i].hz * 0.02 + 2 && length_ratio > 0.8 &&
         length_ratio < 1.25;
  }
  if (ok) return 0;
  std::fprintf(stderr, "expected the tones: ");
  for (const scripted::tone& t : played) {
    std::fprintf(stderr, "%d Hz for %lld ms; ", t.hz, static_cast<long long>(t.length_ms));
  }
  std::fprintf(stderr, "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "screen") == 0) {
    return check_screen(argv[2], std::stod(argv[3]), argv[4], 0,
                        argc == 6 ? std::stoll(argv[5]) : -1);
  }
  if (argc == 6 && std::strcmp(argv[1], "terminal") == 0) {
    return check_screen(argv[2], std::stod(argv[3]), argv[5],
                        static_cast<Window>(std::strtoul(argv[4], nullptr, 0)));
  }
  if (argc == 3 && std::strcmp(argv[1], "tones") == 0) return check_tones(argv[2]);
  std::fprintf(
      stderr,
      "usage: sdl_window_check screen <stage> <seconds> <dir> [after ms] | terminal <stage> "
      "<seconds> <window id> <dir> | tones <raw file>\n");
  return 64;
}
