/*
 * Stamps the countdown over an already shrunk dot picture, using two built-in bitmap fonts. The
 * painter takes the first time among the machine's texts, maps its place to dots, picks a font by
 * the free height, clears a box and writes the characters into it. Nothing is remembered between
 * calls, so the returned boxes are the caller's only record of what was overwritten.
 */
#include "terminal_readout.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "run_state.h"

namespace pc {

namespace {

constexpr int tall_height = 7, short_height = 5;
constexpr int glyph_gap = 1;

struct glyph {
  char character;
  std::array<std::string_view, tall_height> rows;  // the short font's use the first five
};

struct large_font {
  int height;
  const glyph* glyphs;
  size_t count;
};

// A zero with a stroke across, so that it is no eight without its middle. The minus sign is as
// wide as a digit, so that a count below zero keeps the places of the characters.
constexpr glyph tall_glyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {':', {".", ".", "#", ".", "#", ".", "."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
};

// Five rows are given here, so the last two of each glyph are empty views that must not be
// indexed; loops stop at the font's height.
constexpr glyph short_glyphs[] = {
    {'0', {".###.", "#..##", "#.#.#", "##..#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "..##.", ".#...", "#####"}},
    {'3', {"####.", "....#", "..##.", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#####", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "####."}},
    {'6', {"..##.", ".#...", "####.", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", "..#.."}},
    {'8', {".###.", "#...#", ".###.", "#...#", ".###."}},
    {'9', {".###.", "#...#", ".####", "...#.", ".##.."}},
    {':', {".", "#", ".", "#", "."}},
    {'-', {".....", ".....", ".###.", ".....", "....."}},
};

constexpr large_font tall_font = {tall_height, tall_glyphs, std::size(tall_glyphs)};
constexpr large_font short_font = {short_height, short_glyphs, std::size(short_glyphs)};

// Gives nullptr for a character the font lacks. The painter dereferences the result unchecked, so
// both fonts must hold every character that is_time_readout lets through.
const glyph* glyph_of(const large_font& font, char c) {
  for (size_t i = 0; i < font.count; ++i) {
    if (font.glyphs[i].character == c) return &font.glyphs[i];
  }
  return nullptr;
}

// The first row speaks for the whole glyph, so all drawn rows of a glyph must be equally long.
int width_of(const glyph& g) {
  return static_cast<int>(g.rows[0].size());
}

}  // namespace

bool enlarges_readout(cell_style style) {
  return style == cell_style::half_blocks || style == cell_style::plain;
}

large_readout paint_large_readout(const machine& m, scaled_picture& dots, dots_per_cell per_cell,
                                  const std::vector<picture_word>& words) {
  large_readout painted;
  const auto found = std::find_if(m.texts.begin(), m.texts.end(),
                                  [](const shown_text& t) { return is_time_readout(t.text); });
  if (found == m.texts.end() || dots.width <= 0 || dots.height <= 0) return painted;
  const shown_text& readout = *found;
  if (readout.left > readout.right) return painted;

  // Clamping to the screen first keeps the result within 0 to dots.width - 1, even for a text
  // partly off the screen.
  const auto dot_x = [&](int x) {
    return std::clamp(x, 0, screen_width - 1) * dots.width / screen_width;
  };
  const auto dot_y = [&](int y) {
    return std::clamp(y, 0, screen_height - 1) * dots.height / screen_height;
  };
  // The dots free for it: from its capitals' top down to the first words below it.
  const int band_top = dot_y(readout.top);
  int band_bottom = dots.height - 1;
  for (const picture_word& word : words) {
    const int word_top = word.cleared.y0 * per_cell.down;
    // Only words starting below the baseline limit the band. One in cell row 20, at 2 dots a cell,
    // starts at dot 40, so the band ends at 39 or higher up.
    if (word_top > dot_y(readout.baseline)) band_bottom = std::min(band_bottom, word_top - 1);
  }
  const large_font& font = band_bottom - band_top + 1 >= tall_height ? tall_font : short_font;

  int text_width = 0;
  for (char c : readout.text) text_width += width_of(*glyph_of(font, c)) + glyph_gap;
  // No gap follows the last character: four digits and a colon take 4 x 6 + 2 - 1 = 25 dots.
  text_width -= glyph_gap;
  const int centre = (dot_x(readout.left) + dot_x(readout.right) + 1) / 2;
  // The inner max keeps the clamp's bounds in order when the text is wider than the picture; it
  // then starts at 0 and is cut at the right.
  const int left = std::clamp(centre - text_width / 2, 0, std::max(0, dots.width - text_width));
  const int middle = (dot_y(readout.top) + dot_y(readout.baseline) + 1) / 2;
  const int top = std::clamp(middle - font.height / 2, band_top,
                             std::max(band_top, band_bottom - font.height + 1));

  target_box& box = painted.dots;
  // Covers both the large text and the shrunk original, so that no old strokes show beside the new
  // ones, but stops at the band's end to spare the words below.
  box = {std::min(left, dot_x(readout.left)), band_top,
         std::min(dots.width - 1, std::max(left + text_width - 1, dot_x(readout.right))),
         std::min(band_bottom, std::max(top + font.height - 1, dot_y(readout.bottom)))};
  const uint8_t ink = palette_index(readout.color, m.background_color);
  // Clearing comes first because the glyph loops write only the '#' dots.
  for (int y = box.y0; y <= box.y1; ++y) {
    for (int x = box.x0; x <= box.x1; ++x) {
      dots.colors[static_cast<size_t>(y) * dots.width + x] = m.background_color;
    }
  }
  int x = left;
  for (char c : readout.text) {
    const glyph& g = *glyph_of(font, c);
    for (int row = 0; row < font.height && top + row <= box.y1; ++row) {
      for (int column = 0; column < width_of(g) && x + column < dots.width; ++column) {
        if (g.rows[row][column] == '#') {
          dots.colors[static_cast<size_t>(top + row) * dots.width + x + column] = ink;
        }
      }
    }
    x += width_of(g) + glyph_gap;
  }
  // Each dot's pixels end just before the next dot's begin: at 5 pixels a dot, dots 20 to 44 give
  // pixels 100 to 224.
  painted.source = {box.x0 * screen_width / dots.width, box.y0 * screen_height / dots.height,
                    (box.x1 + 1) * screen_width / dots.width - 1,
                    (box.y1 + 1) * screen_height / dots.height - 1};
  return painted;
}

}  // namespace pc
