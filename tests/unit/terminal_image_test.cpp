#include "terminal_image.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

constexpr uint8_t light_red = 12;
constexpr uint8_t white = 15;

TEST(TerminalImage, PictureTakesTheLargestWholeScaleCentredAboveTheLastLine) {
  struct frame_case {
    int columns, lines, pixel_width, pixel_height;
    int scale, left, top, width, height;
  };
  const frame_case cases[] = {
      // xterm, 100 x 40 cells of 8 x 18: 800 x 702 pixels above the last line.
      {100, 40, 800, 720, 1, 80, 111, 640, 480},
      // A full-HD terminal of 10 x 20 cells: 1920 x 1060.
      {192, 54, 1920, 1080, 2, 320, 50, 1280, 960},
      // Pixels that are no whole cell are not used: 8 x 16 cells.
      {161, 61, 1290, 980, 2, 4, 0, 1280, 960},
      // 80 x 24 of 8 x 16: shrunk to fit 640 x 368.
      {80, 24, 640, 384, 0, 75, 0, 490, 367},
      // A wide terminal shrinks by its height.
      {200, 11, 1600, 176, 0, 693, 0, 213, 159},
  };
  for (const frame_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.lines));
    const pc::pixel_frame f = pc::frame_picture(c.columns, c.lines, c.pixel_width, c.pixel_height);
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
