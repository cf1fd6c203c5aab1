/*
 * Captures the machine's framebuffer as RGB pixels, cuts and compares such pictures, and writes
 * them as PNG through libpng. graphics_picture copies the framebuffer at the moment of the call,
 * so later drawing does not alter a picture already taken. compare_pictures writes files just when
 * it finds a difference.
 */
#include "picture.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace scripted {

// Reads the framebuffer whatever the display mode, so text cells do not appear. Pixels are
// appended row by row, the order that at() relies on.
picture graphics_picture() {
  const pc::machine& m = pc::the_machine();
  picture p{pc::screen_width, pc::screen_height, {}};
  p.pixels.reserve(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  // cppcheck-suppress constVariable ; row is a reference to a const array already
  for (const auto& row : m.framebuffer) {
    for (uint8_t color : row) p.pixels.push_back(pc::shown_color(m, color));
  }
  return p;
}

// Both corners must lie inside p, because at() does not check. Columns 10 to 12 give a width of 3.
picture crop(const picture& p, int x0, int y0, int x1, int y1) {
  picture part{x1 - x0 + 1, y1 - y0 + 1, {}};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) part.pixels.push_back(p.at(x, y));
  }
  return part;
}

bool write_png_pixels(const std::string& path, int width, int height, bool with_alpha,
                      const uint8_t* pixels) {
  // The smart pointer closes the file on each return below, the error path included.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // A libpng error in a later call jumps back here with a nonzero value, and the structures are
  // freed. The null test comes first because png_jmpbuf needs a valid png.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               with_alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are packed without padding: 640 pixels take 1920 bytes as RGB and 2560 as RGBA.
  const size_t row_bytes = static_cast<size_t>(width) * (with_alpha ? 4 : 3);
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<size_t>(y) * row_bytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool write_png(const picture& p, const std::string& path) {
  // The pixels are passed on as plain bytes, so padding in rgb would shift every colour after the
  // first.
  static_assert(sizeof(pc::rgb) == 3);
  return write_png_pixels(path, p.width, p.height, false,
                          reinterpret_cast<const uint8_t*>(p.pixels.data()));
}

std::string compare_pictures(const picture& expected, const picture& actual, const std::string& dir,
                             const std::string& name) {
  std::string difference;
  // Sizes are compared first, since the loop below uses expected's bounds to read both pictures.
  if (expected.width != actual.width || expected.height != actual.height) {
    difference = "sizes differ: expected " + std::to_string(expected.width) + "x" +
                 std::to_string(expected.height) + ", actual " + std::to_string(actual.width) +
                 "x" + std::to_string(actual.height);
  } else {
    int count = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        const pc::rgb a = expected.at(x, y), b = actual.at(x, y);
        if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
        if (count++ == 0) {
          first_x = x;
          first_y = y;
        }
      }
    }
    // Equal pictures return here, before any directory or file is created.
    if (count == 0) return {};
    difference = std::to_string(count) + " pixels differ, the first at (" +
                 std::to_string(first_x) + ", " + std::to_string(first_y) + ")";
  }
  std::error_code ignored;
  // The error_code form reports a failure without throwing, so the caller still gets the
  // difference text.
  std::filesystem::create_directories(dir, ignored);
  const std::string base = dir + "/" + name;
  write_png(expected, base + ".expected.png");
  write_png(actual, base + ".actual.png");
  return difference + "; pictures written to " + base + ".{expected,actual}.png";
}

}  // namespace scripted
