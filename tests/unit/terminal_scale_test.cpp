/*
 * Checks how a picture of colour numbers is fitted to a terminal: which cells it covers, and which
 * colour each smaller target pixel takes from its block of source pixels. The small cases write
 * source and target as rows of hex digits, so a whole picture can be compared as text. The larger
 * ones build pixel vectors and look at properties instead: a thin line is kept whole, no colour is
 * invented, and an incremental update equals a full one. A source picture holds a pointer to the
 * test's own pixels, so the vector has to live through each call.
 */
#include "terminal_scale.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Colour numbers from 0 to 15, each a single hex digit in the rows below: white reads as F,
// light_cyan as B and red as 4.
constexpr uint8_t red = 4;
constexpr uint8_t light_cyan = 11;
constexpr uint8_t yellow = 14;
constexpr uint8_t white = 15;

// A small picture drawn from rows of hex digits, one colour number per pixel.
struct picture {
  int width, height;
  // Row by row from the top, so pixel (x, y) is at y * width + x.
  std::vector<uint8_t> pixels;
};

// The first row sets the width, so there must be at least one row and all must be equally long.
// Each character is converted on its own in base 16: "1F" gives the two pixels 1 and 15, and a
// character that is no hex digit makes std::stoi throw.
picture from_rows(const std::vector<std::string>& rows) {
  picture p{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
  for (const std::string& row : rows) {
    for (char c : row)
      p.pixels.push_back(static_cast<uint8_t>(std::stoi(std::string(1, c), nullptr, 16)));
  }
  return p;
}

// The inverse of from_rows for the scaled result. The colour indexes the digit string directly, so
// it has to be 0 to 15; 11 comes out as B.
std::vector<std::string> to_rows(const pc::scaled_picture& s) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.height; ++y) {
    std::string row;
    for (int x = 0; x < s.width; ++x) row += "0123456789ABCDEF"[s.at(x, y)];
    rows.push_back(row);
  }
  return rows;
}

// Colour 0 in the source counts as blank and comes out as the given background, so expected rows
// show F or B where the source has 0.
std::vector<std::string> shrink(const picture& p, uint8_t background, int width, int height) {
  pc::scaled_picture s;
  pc::downscale({p.pixels.data(), p.width, p.height, background}, s, width, height);
  return to_rows(s);
}

// Within 5 % of 4:3 the width is one where every dot stands for the same whole number of pixels
// across (80 x 25 at one dot a cell: 64 columns of 10 pixels, not 66 of 9 or 10).
TEST(TerminalScale, PictureAreaIsTheLargest4By3AreaCentred) {
  struct area_case {
    int columns, lines, dots_across, dots_down;
    pc::cell_area expected;
  };
  // With 64 of 80 columns used, 16 are left over and the area starts at column 8. An odd remainder
  // rounds down: 53 of 80 leaves 27, so left is 13. On the 1000 x 400 terminal the area stops
  // growing at 640 dots across: 640 columns at one dot a cell, 320 at two.
  const area_case cases[] = {
      {80, 25, 1, 2, {8, 0, 64, 25}},         {160, 60, 1, 2, {0, 0, 160, 60}},
      {200, 50, 1, 2, {36, 0, 128, 50}},      {80, 100, 1, 2, {0, 35, 80, 30}},
      {120, 40, 1, 2, {7, 0, 106, 40}},       {1000, 400, 1, 2, {180, 80, 640, 240}},
      {80, 24, 2, 4, {8, 0, 64, 24}},         {80, 23, 2, 4, {8, 0, 64, 23}},
      {80, 20, 2, 4, {13, 0, 53, 20}},        {1000, 400, 2, 4, {340, 140, 320, 120}},
      {1000, 400, 1, 1, {180, 80, 640, 240}},
  };
  for (const area_case& c : cases) {
    const pc::cell_area a = pc::picture_area(c.columns, c.lines, c.dots_across, c.dots_down);
    const std::string size = std::to_string(c.columns) + " x " + std::to_string(c.lines) + " at " +
                             std::to_string(c.dots_across) + " x " + std::to_string(c.dots_down);
    EXPECT_EQ(a.left, c.expected.left) << size;
    EXPECT_EQ(a.top, c.expected.top) << size;
    EXPECT_EQ(a.columns, c.expected.columns) << size;
    EXPECT_EQ(a.rows, c.expected.rows) << size;
  }
}

// 4 x 4 blocks: each target pixel stands for one block of the rows below.
TEST(TerminalScale, OnePixelStrokesSurviveSpecksDoNot) {
  // The third and fourth cases pin the threshold. Four pixels of colour 1 in the lower left block,
  // as many as a line across it, show as 1; with one taken away the three left give way to the
  // background, B. Nor does the commonest colour simply win: in the fill case four pixels of 1
  // beat twelve of E.
  struct stroke_case {
    const char* what;
    uint8_t background;
    std::vector<std::string> source;
    std::vector<std::string> expected;
  };
  const stroke_case cases[] = {
      {"a horizontal line over the screen's background",
       white,
       {"00000000", "00000000", "11111111", "00000000", "00000000", "00000000", "00000000",
        "00000000"},
       {"11", "FF"}},
      {"a vertical line",
       white,
       {"00000000", "00000000", "00000000", "00000000", "00000400", "00000400", "00000400",
        "00000400"},
       {"FF", "F4"}},
      {"a stroke as long as its block is wide",
       light_cyan,
       {"00000000", "00000000", "00000000", "00000000", "00000000", "00000000", "01000000",
        "01110000"},
       {"BB", "1B"}},
      {"a speck smaller than a line across its block is too small to show",
       light_cyan,
       {"00000000", "00000000", "00000000", "00000000", "00000000", "00000000", "01000000",
        "01100000"},
       {"BB", "BB"}},
      {"a stroke over a fill",
       light_cyan,
       {"EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEE1EEEE", "EEE1EEEE", "EEE1EEEE",
        "EEE1EEEE"},
       {"EE", "1E"}},
      {"a thick stroke stays whole",
       white,
       {"00000000", "44440000", "44440000", "44440000", "00000000", "00000000", "00000000",
        "00000000"},
       {"4F", "FF"}},
      {"drawing in the background's own number looks like the background",
       white,
       {"FFFF0000", "FFFF0000", "FFFF0000", "FFFF0000", "00000000", "00000000", "00000000",
        "00000000"},
       {"FF", "FF"}},
      {"blank stays the background",
       light_cyan,
       {"00000000", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000",
        "00000000"},
       {"BB", "BB"}},
  };
  for (const stroke_case& c : cases) {
    EXPECT_EQ(shrink(from_rows(c.source), c.background, 2, 2), c.expected) << c.what;
  }
}

// A line a pixel high at every height, at the sizes a terminal gives: it shows in one target row,
// whole. What matters is the line's phase against the blocks, which repeats every 48 rows at
// these sizes, so the top and bottom 96 rows and a strip a tenth of the screen wide suffice.
TEST(TerminalScale, LinesAtEveryHeightShowAtTerminalSizes) {
  struct size_case {
    int columns, lines, dots_across, dots_down;
  };
  constexpr int strip = 10;
  constexpr int width = 640 / strip, height = 480, phase_rows = 96;
  const size_case sizes[] = {{80, 25, 1, 2}, {160, 60, 1, 2}, {80, 24, 2, 4}, {100, 30, 2, 4}};
  for (const size_case& size : sizes) {
    const pc::cell_area area =
        pc::picture_area(size.columns, size.lines, size.dots_across, size.dots_down);
    // The source is a tenth of the screen wide, so the target is cut by the same tenth to keep the
    // scale across about right. The division drops the remainder: 64 dots give 6 target pixels.
    const int target_width = area.columns * size.dots_across / strip;
    const int target_height = area.rows * size.dots_down;
    // After row 95 the loop jumps to 480 - 96 = 384, so rows 0 to 95 and 384 to 479 are tried and
    // the middle is skipped.
    for (int y = 0; y < height; y = y == phase_rows - 1 ? height - phase_rows : y + 1) {
      std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 0);
      for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = red;
      pc::scaled_picture s;
      pc::downscale({pixels.data(), width, height, white}, s, target_width, target_height);
      int rows_with_line = 0;
      for (int ty = 0; ty < target_height; ++ty) {
        int red_pixels = 0;
        for (int tx = 0; tx < target_width; ++tx) red_pixels += s.at(tx, ty) == red;
        if (red_pixels > 0) {
          ++rows_with_line;
          // A row that shows the line at all must show it over its full width, without gaps.
          EXPECT_EQ(red_pixels, target_width) << "line at y " << y;
        }
      }
      // Exactly one row: zero would mean the line fell between blocks, two that it was drawn
      // thicker than its neighbours.
      EXPECT_EQ(rows_with_line, 1) << "line at y " << y << ", " << target_height << " high";
    }
  }
}

// Both ends of the range are included, so colour 0, the blank one, turns up too. The generator is
// taken by reference and moves on with each pixel drawn.
std::vector<uint8_t> random_pixels(std::mt19937& random, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
  std::uniform_int_distribution<int> color(0, 15);
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(color(random));
  return pixels;
}

// Every target pixel shows one of the colours its own block shows, colour 0 as the background.
TEST(TerminalScale, ColoursStayThoseOfTheBlock) {
  constexpr int width = 64, height = 48, target_width = 10, target_height = 7;
  // The fixed seed repeats the same picture on every run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(7);
  const std::vector<uint8_t> pixels = random_pixels(random, width, height);
  pc::scaled_picture s;
  pc::downscale({pixels.data(), width, height, yellow}, s, target_width, target_height);
  for (int ty = 0; ty < target_height; ++ty) {
    for (int tx = 0; tx < target_width; ++tx) {
      std::set<int> shown;
      // Block edges are rounded down, so blocks differ in size yet neither overlap nor leave gaps:
      // across, target pixel 1 covers source columns 6 to 11 and pixel 2 covers 12 to 18.
      for (int y = ty * height / target_height; y < (ty + 1) * height / target_height; ++y) {
        for (int x = tx * width / target_width; x < (tx + 1) * width / target_width; ++x) {
          const uint8_t c = pixels[static_cast<size_t>(y) * width + x];
          shown.insert(c == 0 ? yellow : c);
        }
      }
      EXPECT_TRUE(shown.count(s.at(tx, ty))) << "pixel " << tx << ", " << ty;
      EXPECT_NE(s.at(tx, ty), 0) << "colour 0 is shown as the background";
    }
  }
}

// Recomputing only what a change can reach gives the same picture as recomputing everything.
TEST(TerminalScale, ChangedRegionMatchesWholeRecompute) {
  // 640 / 66 and 480 / 50 are not whole, so block edges fall unevenly and a changed rectangle
  // often covers only part of a block.
  constexpr int width = 640, height = 480, target_width = 66, target_height = 50;
  std::mt19937 random(11);
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 0);
  // This picture is computed in full once and then only updated, so a pixel missed by one update
  // is carried into the later comparisons.
  pc::scaled_picture step;
  pc::downscale({pixels.data(), width, height, white}, step, target_width, target_height);
  std::uniform_int_distribution<int> x_of(0, width - 1), y_of(0, height - 1), size(0, 40);
  std::uniform_int_distribution<int> color(0, 15);
  for (int change = 0; change < 60; ++change) {
    const int x0 = x_of(random), y0 = y_of(random);
    // Corners are inclusive and clipped to the picture. With size 0 the change is a single pixel;
    // at most it is 41 x 41.
    const int x1 = std::min(width - 1, x0 + size(random)),
              y1 = std::min(height - 1, y0 + size(random));
    const auto c = static_cast<uint8_t>(color(random));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) pixels[static_cast<size_t>(y) * width + x] = c;
    }
    const pc::source_picture source{pixels.data(), width, height, white};
    // The pixels must already hold the change here, since the update reads the new source and is
    // told only the rectangle that differs.
    pc::downscale_changed(source, step, x0, y0, x1, y1);
    pc::scaled_picture whole;
    pc::downscale(source, whole, target_width, target_height);
    ASSERT_EQ(step.colors, whole.colors) << "after change " << change;
  }
}

}  // namespace
