#include "terminal_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "countdown_test_support.h"
#include "machine.h"
#include "terminal_readout.h"

namespace {

using namespace countdown_test;

constexpr uint8_t black = 0;
constexpr uint8_t blue = 1;
constexpr uint8_t red = 4;
constexpr uint8_t light_grey = 7;
constexpr uint8_t light_cyan = 11;
constexpr uint8_t light_red = 12;
constexpr uint8_t white = 15;

// What a cell's character covers on a grid of 2 x 4 parts, from the characters' own
// definitions: a braille pattern's dots are numbered 1-2-3 down the left and 4-5-6 down the
// right, with 7 and 8 below them, dot n being bit n - 1 of the offset from U+2800.
using cell_shape = std::array<std::array<bool, 2>, 4>;

cell_shape shape_of(char32_t character) {
  cell_shape s{};
  if (character == U' ') return s;
  if (character == U'\u2588' || character == U'\u2580' || character == U'\u2584') {
    const int first_row = character == U'\u2584' ? 2 : 0;
    const int last_row = character == U'\u2580' ? 1 : 3;
    for (int y = first_row; y <= last_row; ++y) s[y] = {true, true};
    return s;
  }
  EXPECT_GE(character, U'\u2800');
  EXPECT_LE(character, U'\u28FF');
  struct dot {
    int x, y;
  };
  constexpr dot dots[8] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 3}};
  const auto bits = static_cast<unsigned>(character - U'\u2800');
  for (int n = 0; n < 8; ++n) {
    if ((bits >> n) & 1U) s[dots[n].y][dots[n].x] = true;
  }
  return s;
}

// The colour each of a cell's 2 x 4 parts shows.
using cell_colors = std::array<std::array<uint8_t, 2>, 4>;

cell_colors colors_of(const pc::picture_cell& cell) {
  const cell_shape s = shape_of(cell.character);
  cell_colors c{};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 2; ++x) c[y][x] = s[y][x] ? cell.foreground : cell.background;
  }
  return c;
}

pc::scaled_picture dots_from_rows(const std::vector<std::string>& rows) {
  pc::scaled_picture p;
  p.width = static_cast<int>(rows[0].size());
  p.height = static_cast<int>(rows.size());
  for (const std::string& row : rows) {
    for (char c : row)
      p.colors.push_back(static_cast<uint8_t>(std::stoi(std::string(1, c), nullptr, 16)));
  }
  return p;
}

std::vector<std::string> rows_of(const cell_colors& c) {
  std::vector<std::string> rows;
  for (const auto& row : c) {
    std::string r;
    for (uint8_t color : row) r += "0123456789ABCDEF"[color];
    rows.push_back(r);
  }
  return rows;
}

// A braille cell shows its own eight dots' colours whenever they hold at most two colours, and
// it shows them with the colour in front that the terminal can show.
TEST(TerminalCells, BrailleShowsEachDotsColour) {
  struct braille_case {
    const char* what;
    std::vector<std::string> dots;  // 2 x 4, as colour numbers
    uint8_t background;             // the picture's
    bool bright_backgrounds;
  };
  const braille_case cases[] = {
      {"a stroke on the screen's background", {"FC", "FC", "CF", "FF"}, white, true},
      {"the stroke is ink even where it covers most of the cell",
       {"CC", "CC", "CF", "CC"},
       white,
       true},
      {"a stroke over a fill", {"14", "41", "44", "44"}, light_cyan, true},
      {"the background all over", {"BB", "BB", "BB", "BB"}, light_cyan, true},
      {"wholly inked", {"CC", "CC", "CC", "CC"}, white, true},
      {"wholly inked in a fill's colour", {"11", "11", "11", "11"}, light_cyan, true},
      {"a bright background without bright backgrounds", {"F4", "F4", "FF", "FF"}, white, false},
      {"a bright colour alone without bright backgrounds", {"FF", "FF", "FF", "FF"}, white, false},
      {"dark colours without bright backgrounds", {"14", "14", "41", "41"}, white, false},
  };
  for (const braille_case& c : cases) {
    const pc::scaled_picture dots = dots_from_rows(c.dots);
    const pc::picture_cell cell =
        pc::cell_of(pc::cell_style::braille, dots, 0, 0, c.background, c.bright_backgrounds);
    EXPECT_EQ(rows_of(colors_of(cell)), c.dots) << c.what;
    if (!c.bright_backgrounds) {
      EXPECT_LT(cell.background, 8) << c.what;
    }
  }
  const pc::picture_cell stroke = pc::cell_of(
      pc::cell_style::braille, dots_from_rows({"FC", "FC", "CF", "FF"}), 0, 0, white, true);
  EXPECT_EQ(stroke.background, white) << "the screen's background stays behind the dots";
  // A wholly inked cell among dotted strokes is dots too, never a blank in the ink's colour.
  EXPECT_EQ(pc::cell_of(pc::cell_style::braille, dots_from_rows({"CC", "CC", "CC", "CC"}), 0, 0,
                        white, true),
            (pc::picture_cell{U'\u28FF', light_red, white}));
}

TEST(TerminalCells, HalfBlocksAndPlainCells) {
  struct block_case {
    pc::cell_style style;
    std::vector<std::string> pixels;  // 1 x 2 or 1 x 1
    bool bright_backgrounds;
    pc::picture_cell expected;
  };
  const block_case cases[] = {
      {pc::cell_style::half_blocks, {"C", "F"}, true, {U'\u2580', light_red, white}},
      {pc::cell_style::half_blocks, {"1", "1"}, true, {U'\u2588', blue, white}},
      {pc::cell_style::half_blocks, {"F", "F"}, true, {U' ', black, white}},
      {pc::cell_style::half_blocks, {"4", "F"}, false, {U'\u2584', white, red}},
      {pc::cell_style::half_blocks, {"F", "F"}, false, {U'\u2588', white, black}},
      {pc::cell_style::plain, {"7"}, true, {U' ', black, light_grey}},
  };
  for (const block_case& c : cases) {
    EXPECT_EQ(pc::cell_of(c.style, dots_from_rows(c.pixels), 0, 0, white, c.bright_backgrounds),
              c.expected)
        << c.pixels[0];
  }
}

TEST(TerminalCells, StyleFollowsWhatTheTerminalShows) {
  struct style_case {
    bool utf8;
    const char* term;
    const char* asked;
    pc::cell_style expected;
  };
  const style_case cases[] = {
      {true, "xterm-256color", "", pc::cell_style::braille},
      {true, "tmux-256color", "", pc::cell_style::braille},
      {true, "linux", "", pc::cell_style::half_blocks},
      {false, "xterm-256color", "", pc::cell_style::plain},
      {false, "linux", "", pc::cell_style::plain},
      {false, "xterm", "braille", pc::cell_style::braille},
      {true, "xterm", "half-blocks", pc::cell_style::half_blocks},
      {true, "xterm", "plain", pc::cell_style::plain},
      {true, "xterm", "sideways", pc::cell_style::braille},
  };
  for (const style_case& c : cases) {
    EXPECT_EQ(pc::choose_cell_style(c.utf8, c.term, pc::cell_style_named(c.asked)), c.expected)
        << c.term << " asked " << c.asked;
  }
}

// The countdown's units digit in the terminals most opened: 80 x 24, and the 80 x 23 of a tmux
// pane under its status line. The cells compared are those wholly inside the digit's place, x 386
// to 412, over the rows the readout meets.
TEST_F(CountdownScreen, TheUnitsDigitsDifferInCells) {
  constexpr int digit_x0 = 386, digit_x1 = 412;
  constexpr double least_difference = 0.15;
  struct size_case {
    int columns, lines;
  };
  const size_case sizes[] = {{80, 24}, {80, 23}};
  const pc::cell_style style = pc::choose_cell_style(true, "xterm-256color", std::nullopt);
  const pc::dots_per_cell dots = pc::dots_of(style);
  for (const size_case& size : sizes) {
    const pc::cell_area area = pc::picture_area(size.columns, size.lines, dots.across, dots.down);
    // Cell n covers the source pixels from n x screen / cells up to those of cell n + 1.
    const auto cell_start = [](int n, int screen, int cells) { return n * screen / cells; };
    std::vector<int> columns, rows;
    for (int column = 0; column < area.columns; ++column) {
      if (cell_start(column, pc::screen_width, area.columns) >= digit_x0 &&
          cell_start(column + 1, pc::screen_width, area.columns) <= digit_x1 + 1) {
        columns.push_back(column);
      }
    }
    for (int row = 0; row < area.rows; ++row) {
      if (cell_start(row, pc::screen_height, area.rows) <= readout.y1 &&
          cell_start(row + 1, pc::screen_height, area.rows) > readout.y0) {
        rows.push_back(row);
      }
    }
    ASSERT_FALSE(columns.empty()) << size.columns << " x " << size.lines;

    // ink[d]: which parts of the region show something other than the white background, with
    // the units digit d on the screen (a one-minute run shows 00:00:59 to 00:00:50 in turn).
    state = settings(1);
    std::vector<std::vector<bool>> ink(10);
    for (int second = 59; second >= 50; --second) {
      run((60 - second) * 1000 + 500);
      const pc::machine& m = pc::the_machine();
      pc::scaled_picture scaled;
      pc::downscale({&m.framebuffer[0][0], pc::screen_width, pc::screen_height, m.background_color},
                    scaled, area.columns * dots.across, area.rows * dots.down);
      std::vector<bool>& parts = ink[second % 10];
      for (int row : rows) {
        for (int column : columns) {
          const cell_colors c =
              colors_of(pc::cell_of(style, scaled, column, row, m.background_color, true));
          for (const auto& part_row : c) {
            for (uint8_t color : part_row) parts.push_back(color != white);
          }
        }
      }
    }

    for (int a = 0; a < 10; ++a) {
      for (int b = a + 1; b < 10; ++b) {
        int either = 0, one = 0;
        for (size_t i = 0; i < ink[a].size(); ++i) {
          either += ink[a][i] || ink[b][i];
          one += ink[a][i] != ink[b][i];
        }
        ASSERT_GT(either, 0);
        EXPECT_GE(static_cast<double>(one) / either, least_difference)
            << size.columns << " x " << size.lines << ": digits " << a << " and " << b
            << " differ in " << one << " of " << either;
      }
    }
  }
}

// Where cells are coarse (the Linux console's half blocks, plain cells without UTF-8) the
// readout is drawn large: at 80 x 25, and at 80 x 20 where plain cells leave room for a shorter
// font only, the units digit's ten pictures, the rightmost five columns of the readout's ink,
// differ in at least 15 % of their ink, in the readout's light red; and the readout's left edge
// stays where it is whatever its digits.
TEST_F(CountdownScreen, TheUnitsDigitsDifferWhenDrawnLargeOnCoarseCells) {
  constexpr int terminal_columns = 80, digit_columns = 5;
  constexpr double least_difference = 0.15;
  for (const int terminal_lines : {25, 20}) {
    for (const pc::cell_style style : {pc::cell_style::half_blocks, pc::cell_style::plain}) {
      const std::string what = std::to_string(terminal_lines) + " lines, style " +
                               std::to_string(static_cast<int>(style));
      ASSERT_TRUE(pc::enlarges_readout(style));
      const pc::dots_per_cell dots = pc::dots_of(style);
      const pc::cell_area area =
          pc::picture_area(terminal_columns, terminal_lines, dots.across, dots.down);
      // ink[d]: the dots in light red with the units digit d on the screen.
      state = settings(1);
      std::vector<std::vector<std::pair<int, int>>> ink(10);
      int rightmost = -1;
      std::vector<int> left_edges;
      for (int second = 59; second >= 50; --second) {
        run((60 - second) * 1000 + 500);
        const pc::machine& m = pc::the_machine();
        pc::scaled_picture scaled;
        pc::downscale(
            {&m.framebuffer[0][0], pc::screen_width, pc::screen_height, m.background_color}, scaled,
            area.columns * dots.across, area.rows * dots.down);
        const pc::large_readout painted = pc::paint_large_readout(
            m, scaled, dots, pc::lay_out_words(m, area.columns, area.rows, true));
        ASSERT_LE(painted.dots.x0, painted.dots.x1) << what;
        int left_edge = area.columns * 2;
        for (int row = 0; row < area.rows; ++row) {
          for (int column = 0; column < area.columns; ++column) {
            const cell_colors c =
                colors_of(pc::cell_of(style, scaled, column, row, m.background_color, true));
            for (int y = 0; y < 4; ++y) {
              for (int x = 0; x < 2; ++x) {
                if (c[y][x] != light_red) continue;
                ink[second % 10].push_back({column * 2 + x, row * 4 + y});
                rightmost = std::max(rightmost, column * 2 + x);
                left_edge = std::min(left_edge, column * 2 + x);
              }
            }
          }
        }
        left_edges.push_back(left_edge);
      }
      EXPECT_EQ(std::count(left_edges.begin(), left_edges.end(), left_edges[0]),
                static_cast<std::ptrdiff_t>(left_edges.size()))
          << what << ": the left edge moved";
      const int units_left = rightmost - digit_columns * 2 + 1;
      for (auto& picture : ink) {
        std::erase_if(picture,
                      [&](const std::pair<int, int>& part) { return part.first < units_left; });
        std::sort(picture.begin(), picture.end());
      }
      for (int a = 0; a < 10; ++a) {
        for (int b = a + 1; b < 10; ++b) {
          std::vector<std::pair<int, int>> either, one;
          std::set_union(ink[a].begin(), ink[a].end(), ink[b].begin(), ink[b].end(),
                         std::back_inserter(either));
          std::set_symmetric_difference(ink[a].begin(), ink[a].end(), ink[b].begin(), ink[b].end(),
                                        std::back_inserter(one));
          ASSERT_FALSE(either.empty());
          EXPECT_GE(static_cast<double>(one.size()) / static_cast<double>(either.size()),
                    least_difference)
              << what << ": digits " << a << " and " << b;
        }
      }
    }
  }
}

// The large readout keeps off the flashing square above it and the run number's word below it
// at every size from 80 x 20 up.
TEST_F(CountdownScreen, TheLargeReadoutCoversNeitherTheSquareNorTheRunNumber) {
  struct size_case {
    int columns, lines;
  };
  const size_case sizes[] = {{80, 20}, {80, 21}, {80, 22},  {80, 23},
                             {80, 24}, {80, 25}, {132, 43}, {200, 60}};
  state = settings(1, true);
  for (const pc::cell_style style : {pc::cell_style::half_blocks, pc::cell_style::plain}) {
    const pc::dots_per_cell dots = pc::dots_of(style);
    for (const size_case& size : sizes) {
      const pc::cell_area area = pc::picture_area(size.columns, size.lines, dots.across, dots.down);
      const int dots_down = area.rows * dots.down;
      const std::string what = std::to_string(size.columns) + " x " + std::to_string(size.lines) +
                               ", style " + std::to_string(static_cast<int>(style));
      run(2'500);
      const pc::machine& m = pc::the_machine();
      pc::scaled_picture scaled;
      pc::downscale({&m.framebuffer[0][0], pc::screen_width, pc::screen_height, m.background_color},
                    scaled, area.columns * dots.across, dots_down);
      const std::vector<pc::picture_word> words =
          pc::lay_out_words(m, area.columns, area.rows, true);
      const pc::large_readout painted = pc::paint_large_readout(m, scaled, dots, words);
      ASSERT_LE(painted.dots.y0, painted.dots.y1) << what;
      EXPECT_GT(painted.dots.y0, square.y1 * dots_down / pc::screen_height) << what;
      const auto number = std::find_if(words.begin(), words.end(), [](const pc::picture_word& w) {
        return w.characters == U"001";
      });
      ASSERT_NE(number, words.end()) << what;
      EXPECT_LT(painted.dots.y1, number->cleared.y0 * dots.down) << what;
    }
  }
}

}  // namespace
