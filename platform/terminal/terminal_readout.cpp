#include "terminal_readout.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pc {

namespace {

constexpr int glyph_height = 7;
constexpr int glyph_gap = 1;

struct glyph {
  char character;
  int width;
  std::array<std::string_view, glyph_height> rows;
};

// A zero with a stroke across, so that it is no eight without its middle.
constexpr glyph font[] = {
    {'0', 5, {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', 5, {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', 5, {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', 5, {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', 5, {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', 5, {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', 5, {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', 5, {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', 5, {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', 5, {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {':', 1, {".", ".", "#", ".", "#", ".", "."}},
    {'-', 3, {"...", "...", "...", "###", "...", "...", "..."}},
};

const glyph* glyph_of(char c) {
  for (const glyph& g : font) {
    if (g.character == c) return &g;
  }
  return nullptr;
}

bool is_time(std::string_view text) {
  if (text.empty() || std::count(text.begin(), text.end(), ':') != 2) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return glyph_of(c) != nullptr; });
}

// How far around the point a text was drawn at its strokes may reach, in pixels: the readout's
// stroke font rises above its point and is about 70 pixels tall.
constexpr int reach_above = 24, reach_below = 80, reach_left = 8;

}  // namespace

bool enlarges_readout(cell_style style) {
  return style == cell_style::half_blocks || style == cell_style::plain;
}

large_readout paint_large_readout(const machine& m, scaled_picture& dots) {
  large_readout painted;
  const auto found = std::find_if(m.texts.begin(), m.texts.end(),
                                  [](const shown_text& t) { return is_time(t.text); });
  if (found == m.texts.end() || dots.width <= 0 || dots.height <= 0) return painted;
  const shown_text& readout = *found;

  // Its colour: the commonest one other than the background around its point; its place: that
  // colour's pixels there.
  const int y0 = std::max(0, readout.y - reach_above);
  const int y1 = std::min(screen_height - 1, readout.y + reach_below);
  const int x0 = std::max(0, readout.x - reach_left);
  const auto shows_background = [&](uint8_t c) {
    return palette_index(c, m.background_color) == palette_index(0, m.background_color);
  };
  int counts[color_count] = {};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x < screen_width; ++x) {
      const uint8_t c = m.framebuffer[y][x] & (color_count - 1);
      if (!shows_background(c)) ++counts[c];
    }
  }
  const int ink = static_cast<int>(std::max_element(counts, counts + color_count) - counts);
  if (counts[ink] == 0) return painted;
  dirty_box place;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x < screen_width; ++x) {
      if ((m.framebuffer[y][x] & (color_count - 1)) == ink) place.include({x, y, x, y});
    }
  }

  // The readout's place and the large text, in dots.
  const auto dot_x = [&](int x) { return x * dots.width / screen_width; };
  const auto dot_y = [&](int y) { return y * dots.height / screen_height; };
  int text_width = 0;
  for (char c : readout.text) text_width += glyph_of(c)->width + glyph_gap;
  text_width -= glyph_gap;
  const int centre = (dot_x(place.x0) + dot_x(place.x1) + 1) / 2;
  const int left = std::clamp(centre - text_width / 2, 0, std::max(0, dots.width - text_width));
  // A dot above the ink's top: 7 dots from there end above the run number below, in plain cells
  // too, where a dot is 19 pixels high.
  const int top = std::clamp(dot_y(place.y0) - 1, 0, std::max(0, dots.height - glyph_height));
  target_box& box = painted.dots;
  box = {std::min(left, dot_x(place.x0)), std::min(top, dot_y(place.y0)),
         std::min(dots.width - 1, std::max(left + text_width - 1, dot_x(place.x1))),
         std::min(dots.height - 1, std::max(top + glyph_height - 1, dot_y(place.y1)))};

  for (int y = box.y0; y <= box.y1; ++y) {
    for (int x = box.x0; x <= box.x1; ++x) {
      dots.colors[static_cast<size_t>(y) * dots.width + x] = m.background_color;
    }
  }
  int x = left;
  for (char c : readout.text) {
    const glyph& g = *glyph_of(c);
    for (int row = 0; row < glyph_height && top + row < dots.height; ++row) {
      for (int column = 0; column < g.width && x + column < dots.width; ++column) {
        if (g.rows[row][column] == '#') {
          dots.colors[static_cast<size_t>(top + row) * dots.width + x + column] =
              static_cast<uint8_t>(ink);
        }
      }
    }
    x += g.width + glyph_gap;
  }
  painted.source = {box.x0 * screen_width / dots.width, box.y0 * screen_height / dots.height,
                    (box.x1 + 1) * screen_width / dots.width - 1,
                    (box.y1 + 1) * screen_height / dots.height - 1};
  return painted;
}

}  // namespace pc
