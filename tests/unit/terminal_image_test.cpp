#include "terminal_image.h"

#include <gtest/gtest.h>
#include <sixel.h>

#include <cstdlib>

#include <regex>
#include <string>
#include <vector>

namespace {

constexpr uint8_t light_red = 12;
constexpr uint8_t white = 15;

TEST(TerminalImage, PictureTakesTheLargestWholeScaleCentredAboveTheLastLine) {
  using enum pc::graphics_mode;
  struct frame_case {
    pc::graphics_mode mode;
    int columns, lines, pixel_width, pixel_height;
    int scale, left, top, width, height;
  };
  const frame_case cases[] = {
      // xterm, 100 x 40 cells of 8 x 18: 800 x 702 pixels above the last line.
      {sixel, 100, 40, 800, 720, 1, 80, 111, 640, 480},
      // Konsole, 100 x 40 cells of 8 x 17: 663 pixel rows above the last line, 660 in bands.
      {sixel, 100, 40, 800, 680, 1, 80, 90, 640, 480},
      {kitty, 100, 40, 800, 680, 1, 80, 91, 640, 480},
      // A full-HD terminal of 10 x 20 cells: 1920 x 1060.
      {kitty, 192, 54, 1920, 1080, 2, 320, 50, 1280, 960},
      // Pixels that are no whole cell are not used: 8 x 16 cells.
      {kitty, 161, 61, 1290, 980, 2, 4, 0, 1280, 960},
      // 80 x 24 of 8 x 16: shrunk to fit 640 x 368, or the 366 rows of its bands.
      {kitty, 80, 24, 640, 384, 0, 75, 0, 490, 367},
      {sixel, 80, 24, 640, 384, 0, 76, 0, 488, 366},
      // A wide terminal shrinks by its height.
      {kitty, 200, 11, 1600, 176, 0, 693, 0, 213, 159},
  };
  for (const frame_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.lines) +
                 (c.mode == sixel ? " sixel" : " kitty"));
    const pc::pixel_frame f =
        pc::frame_picture(c.mode, c.columns, c.lines, c.pixel_width, c.pixel_height);
    EXPECT_EQ(f.scale, c.scale);
    EXPECT_EQ(f.left, c.left);
    EXPECT_EQ(f.top, c.top);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.lines, c.lines - 1);
  }
}

struct screen_picture {
  std::vector<uint8_t> pixels =
      std::vector<uint8_t>(size_t{pc::screen_width} * pc::screen_height, 0);
  pc::source_picture source() const {
    return {pixels.data(), pc::screen_width, pc::screen_height, white};
  }
  void fill(int x0, int y0, int x1, int y1, uint8_t color) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) pixels[y * pc::screen_width + x] = color;
    }
  }
};

struct placed_image {
  int row, column;  // 1-based, as the cursor is addressed
  std::string head;
};

// The images in the bytes: where each is drawn, and its first bytes after the address.
std::vector<placed_image> images_in(const std::string& bytes) {
  std::vector<placed_image> found;
  const std::regex image("\x1b\\[(\\d+);(\\d+)H(\x1bP[^#]*|\x1b_G[^;]*)");
  for (auto i = std::sregex_iterator(bytes.begin(), bytes.end(), image);
       i != std::sregex_iterator(); ++i) {
    found.push_back({std::stoi((*i)[1]), std::stoi((*i)[2]), (*i)[3]});
  }
  return found;
}

TEST(TerminalImage, OnlyTheCellsOverAChangeAreSent) {
  screen_picture screen;
  pc::image_screen images;
  images.mode = pc::graphics_mode::sixel;
  std::string bytes;
  pc::draw_images(images, screen.source(), {}, true, 100, 40, 800, 720, bytes);
  std::vector<placed_image> drawn = images_in(bytes);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].row, 1);
  EXPECT_EQ(drawn[0].column, 1);
  EXPECT_EQ(drawn[0].head, "\x1bPq\"1;1;800;702");

  // The units digit's place at scale 1, with the picture at (80, 111) and cells of 8 x 18:
  // x 466 to 492 are columns 58 to 61, y 411 to 451 rows 22 to 25 (0-based).
  screen.fill(386, 300, 412, 340, light_red);
  bytes.clear();
  pc::draw_images(images, screen.source(), {386, 300, 412, 340}, false, 100, 40, 800, 720, bytes);
  drawn = images_in(bytes);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].row, 23);
  EXPECT_EQ(drawn[0].column, 59);
  EXPECT_EQ(drawn[0].head, "\x1bPq\"1;1;32;72");
  EXPECT_LT(bytes.size(), 1000u);

  const pc::image_screen& shown = images;
  const std::vector<uint8_t> pixels = pc::box_pixels(shown, screen.source(), {58, 22, 4, 4});
  // The box starts 2 pixels left of the change and 15 above it; colour 0 shows as the
  // background.
  EXPECT_EQ(pixels[14 * 32 + 1], white);
  EXPECT_EQ(pixels[15 * 32 + 2], light_red);
  EXPECT_EQ(pixels[55 * 32 + 28], light_red);
  EXPECT_EQ(pixels[56 * 32 + 29], white);

  // The flashing square and the readout change together: two images, not one over both.
  screen.fill(265, 175, 365, 275, light_red);
  screen.fill(386, 300, 412, 340, white);
  bytes.clear();
  pc::draw_images(images, screen.source(), {265, 175, 412, 340}, false, 100, 40, 800, 720, bytes);
  drawn = images_in(bytes);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].row, 16);
  EXPECT_EQ(drawn[0].column, 44);
  EXPECT_EQ(drawn[0].head, "\x1bPq\"1;1;104;126");
  EXPECT_EQ(drawn[1].row, 23);
  EXPECT_EQ(drawn[1].column, 59);

  bytes.clear();
  pc::draw_images(images, screen.source(), {}, false, 100, 40, 800, 720, bytes);
  pc::draw_images(images, screen.source(), {0, 0, 639, 479}, false, 100, 40, 800, 720, bytes);
  EXPECT_EQ(bytes, "") << "nothing changed";
  pc::draw_images(images, screen.source(), {}, false, 100, 41, 800, 738, bytes);
  drawn = images_in(bytes);
  ASSERT_EQ(drawn.size(), 1u) << "a new size draws it all";
  EXPECT_EQ(drawn[0].head, "\x1bPq\"1;1;800;720");
}

// Two decimal numbers parted by ';', as a cursor's address and a sixel image's raster size give
// them: what follows them, or nullptr where they are not there.
const char* read_pair(const char* text, int& first, int& second) {
  char* after = nullptr;
  first = static_cast<int>(std::strtol(text, &after, 10));
  if (after == text || *after != ';') return nullptr;
  const char* next = after + 1;
  second = static_cast<int>(std::strtol(next, &after, 10));
  return after == next ? nullptr : after;
}

// A terminal's pixels as sixel images paint them, each from the top left of the cell it is
// written at, padded to whole bands.
struct sixel_terminal {
  int cell_width, cell_height, width, height;
  std::vector<pc::rgb> pixels;  // width x height
  std::vector<std::string> faults;

  void paint(const std::string& bytes, int image_lines) {
    // Each image follows the cursor's address; a regex would recurse over its length.
    for (size_t at = bytes.find("\x1bP"); at != std::string::npos;
         at = bytes.find("\x1bP", at + 1)) {
      const size_t address = bytes.rfind("\x1b[", at);
      int row = 0, column = 0;
      const char* address_end = read_pair(bytes.c_str() + address + 2, row, column);
      ASSERT_TRUE(address_end != nullptr && *address_end == 'H');
      const int x0 = (column - 1) * cell_width;
      const int y0 = (row - 1) * cell_height;
      std::string sixels = bytes.substr(at, bytes.find("\x1b\\", at) + 2 - at);
      int declared_width = 0, declared_height = 0;
      const std::string raster = "\x1bPq\"1;1;";
      ASSERT_EQ(sixels.compare(0, raster.size(), raster), 0);
      ASSERT_NE(read_pair(sixels.c_str() + raster.size(), declared_width, declared_height),
                nullptr);
      if (declared_height % pc::sixel_band_height != 0 ||
          y0 + declared_height > image_lines * cell_height) {
        faults.push_back("an image of " + std::to_string(declared_height) + " rows at " +
                         std::to_string(y0));
      }
      unsigned char* decoded = nullptr;
      unsigned char* palette = nullptr;
      int w = 0, h = 0, colours = 0;
      ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(sixels.data()),
                                 static_cast<int>(sixels.size()), &decoded, &w, &h, &palette,
                                 &colours, nullptr),
                SIXEL_OK);
      // Padded to whole bands with black, as Konsole pads.
      const int bands = (declared_height + pc::sixel_band_height - 1) / pc::sixel_band_height;
      for (int y = 0; y < bands * pc::sixel_band_height && y0 + y < height; ++y) {
        for (int x = 0; x < w && x0 + x < width; ++x) {
          pc::rgb& shown = pixels[static_cast<size_t>(y0 + y) * width + x0 + x];
          shown = {};
          if (y >= std::min(h, declared_height)) continue;
          const unsigned char* c =
              &palette[3 * static_cast<size_t>(decoded[static_cast<size_t>(y) * w + x])];
          shown = {c[0], c[1], c[2]};
        }
      }
      std::free(decoded);
      std::free(palette);
    }
  }
};

// Sixel colours go in whole percents: near enough to name the PC's colour.
bool looks_like(const pc::rgb& a, const pc::rgb& b) {
  constexpr int off_by_rounding = 3;
  return std::abs(a.r - b.r) <= off_by_rounding && std::abs(a.g - b.g) <= off_by_rounding &&
         std::abs(a.b - b.b) <= off_by_rounding;
}

// At every cell height from 13 to 24 pixels, a terminal that pads each image to whole bands of
// six rows, as Konsole does, is given images that are whole bands and end within the cells
// above its last line, and its pixels show the picture after each change, wherever the change
// falls among the bands.
TEST(TerminalImage, SixelImagesAreWholeBandsInTheirCells) {
  constexpr int columns = 100, lines = 40, cell_width = 8;
  struct change {
    int x0, y0, x1, y1;
  };
  const change changes[] = {
      {386, 300, 412, 340},  // the readout's units digit
      {265, 175, 365, 275},  // the flashing square
      {0, 479, 639, 479},    // the picture's last row
      {100, 0, 540, 3},      // its first rows
      {300, 400, 301, 401},  // a dot
  };
  for (int cell_height = 13; cell_height <= 24; ++cell_height) {
    SCOPED_TRACE("cells of " + std::to_string(cell_height) + " rows");
    screen_picture screen;
    for (int y = 0; y < pc::screen_height; ++y) {
      for (int x = 0; x < pc::screen_width; ++x) {
        screen.fill(x, y, x, y, static_cast<uint8_t>(1 + (x / 7 + y / 3) % 15));
      }
    }
    const int width = columns * cell_width, height = lines * cell_height;
    sixel_terminal terminal{cell_width,
                            cell_height,
                            width,
                            height,
                            std::vector<pc::rgb>(static_cast<size_t>(width) * height),
                            {}};
    pc::image_screen images;
    images.mode = pc::graphics_mode::sixel;
    std::string bytes;
    pc::draw_images(images, screen.source(), {}, true, columns, lines, terminal.width,
                    terminal.height, bytes);
    terminal.paint(bytes, lines - 1);
    const pc::pixel_frame& f = images.frame;
    ASSERT_EQ(f.scale, 1);
    uint8_t color = 0;
    for (const change& c : changes) {
      screen.fill(c.x0, c.y0, c.x1, c.y1, color);
      color = static_cast<uint8_t>((color + 5) % 16);
      bytes.clear();
      pc::draw_images(images, screen.source(), {c.x0, c.y0, c.x1, c.y1}, false, columns, lines,
                      terminal.width, terminal.height, bytes);
      terminal.paint(bytes, lines - 1);
      int wrong = 0;
      for (int y = 0; y < pc::screen_height; ++y) {
        for (int x = 0; x < pc::screen_width; ++x) {
          const pc::rgb shown =
              terminal.pixels[static_cast<size_t>(f.top + y) * terminal.width + f.left + x];
          const pc::rgb meant = pc::palette_color(screen.pixels[y * pc::screen_width + x], white);
          if (!looks_like(shown, meant)) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << "after the change at " << c.x0 << ", " << c.y0;
    }
    EXPECT_EQ(terminal.faults, std::vector<std::string>{});
  }
}

TEST(TerminalImage, KittyImagesCoveredByANewOneAreDeleted) {
  screen_picture screen;
  pc::image_screen images;
  images.mode = pc::graphics_mode::kitty;
  std::string bytes;
  pc::draw_images(images, screen.source(), {}, true, 100, 40, 800, 720, bytes);
  for (uint8_t color : {light_red, white, light_red}) {
    screen.fill(386, 300, 412, 340, color);
    pc::draw_images(images, screen.source(), {386, 300, 412, 340}, false, 100, 40, 800, 720, bytes);
  }
  const std::vector<placed_image> drawn = images_in(bytes);
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].head, "\x1b_Ga=T,f=100,q=2,C=1,i=1,m=1") << "the whole picture in chunks";
  EXPECT_EQ(drawn[3].head, "\x1b_Ga=T,f=100,q=2,C=1,i=4,m=0");
  EXPECT_EQ(drawn[3].row, 23);
  EXPECT_EQ(drawn[3].column, 59);
  // The whole picture's image stays under the digit's; each digit's goes when the next comes.
  EXPECT_EQ(bytes.find("\x1b_Ga=d,d=I,q=2,i=1\x1b\\"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b_Ga=d,d=I,q=2,i=2\x1b\\"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b_Ga=d,d=I,q=2,i=3\x1b\\"), std::string::npos);
  ASSERT_EQ(images.kitty_images.size(), 2u);

  bytes.clear();
  pc::clear_images(images, bytes);
  EXPECT_EQ(bytes, "\x1b_Ga=d,d=A,q=2\x1b\\");
  EXPECT_TRUE(images.kitty_images.empty());
}

}  // namespace
