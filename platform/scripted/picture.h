// Pictures of the machine's screen for tests and tools: the framebuffer through the palette,
// cut to a region, compared, and written as PNG.
#pragma once

#include <string>
#include <vector>

#include "machine.h"

namespace scripted {

struct picture {
  int width = 0, height = 0;
  std::vector<pc::rgb> pixels;  // row by row
  pc::rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The framebuffer as the screen shows it, through the palette and the background colour.
picture graphics_picture();
// The part from (x0, y0) to (x1, y1), both corners included.
picture crop(const picture& p, int x0, int y0, int x1, int y1);

bool write_png(const picture& p, const std::string& path);
// Rows of 8-bit RGB, or RGBA with with_alpha, top row first.
bool write_png_pixels(const std::string& path, int width, int height, bool with_alpha,
                      const uint8_t* pixels);

// Empty when the two are the same; otherwise says how they differ and writes both beside the
// test log as <dir>/<name>.expected.png and <dir>/<name>.actual.png.
std::string compare_pictures(const picture& expected, const picture& actual, const std::string& dir,
                             const std::string& name);

}  // namespace scripted
