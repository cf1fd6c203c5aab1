#include "terminal_cells.h"

#include <utility>

#include "machine.h"

namespace pc {

namespace {

constexpr char32_t blank = U' ';
constexpr char32_t upper_half_block = U'\u2580';
constexpr char32_t lower_half_block = U'\u2584';
constexpr char32_t full_block = U'\u2588';
constexpr char32_t braille_base = U'\u2800';
constexpr int braille_dots = 8;
constexpr unsigned all_braille_dots = 0xFF;
// The bit of each dot in a braille character, by row then column: the first three rows are the
// dots 1-2-3 down the left and 4-5-6 down the right; the bottom row came later as 7 and 8.
constexpr unsigned braille_bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// Set in the colour numbers 8 to 15.
constexpr uint8_t bright_bit = 8;

bool bright(uint8_t color) {
  return (color & bright_bit) != 0;
}

// One colour all over the cell.
picture_cell uniform(uint8_t color, bool bright_backgrounds) {
  // A full block hides its background, so the bright colour shows through the foreground instead.
  if (!bright_backgrounds && bright(color)) return {full_block, color, 0};
  return {blank, 0, color};
}

// A cell wholly in a colour other than the picture's background is drawn as the strokes around
// it are, in a character of the style, never as a blank of that colour among them.
picture_cell half_block_cell(uint8_t upper, uint8_t lower, uint8_t picture_background,
                             bool bright_backgrounds) {
  if (upper == lower && upper == picture_background) return uniform(upper, bright_backgrounds);
  if (upper == lower) return {full_block, upper, picture_background};
  if (!bright_backgrounds && !bright(upper) && bright(lower)) {
    return {lower_half_block, lower, upper};
  }
  return {upper_half_block, upper, lower};
}

picture_cell braille_cell(const scaled_picture& dots, int column, int row,
                          uint8_t picture_background, bool bright_backgrounds) {
  constexpr dots_per_cell size = {2, 4};
  uint8_t colors[braille_dots];
  int counts[color_count] = {};
  for (int y = 0; y < size.down; ++y) {
    for (int x = 0; x < size.across; ++x) {
      const uint8_t c = dots.at(column * size.across + x, row * size.down + y);
      colors[y * size.across + x] = c;
      ++counts[c];
    }
  }
  const auto commonest_except = [&counts](int excluded) {
    int best = -1;
    for (int c = 0; c < color_count; ++c) {
      if (c != excluded && counts[c] > 0 && (best < 0 || counts[c] > counts[best])) best = c;
    }
    return best;
  };
  int background = counts[picture_background] > 0 ? picture_background : commonest_except(-1);
  int foreground = commonest_except(background);
  if (foreground < 0 && background == picture_background) {
    return uniform(picture_background, bright_backgrounds);
  }
  if (foreground < 0) {
    // Wholly inked: the full cell of dots, as the strokes around it.
    foreground = background;
    background = picture_background;
  }

  unsigned bits = 0;
  for (int y = 0; y < size.down; ++y) {
    for (int x = 0; x < size.across; ++x) {
      if (colors[y * size.across + x] != background) bits |= braille_bit[y][x];
    }
  }
  if (!bright_backgrounds && bright(static_cast<uint8_t>(background)) &&
      !bright(static_cast<uint8_t>(foreground))) {
    bits = ~bits & all_braille_dots;
    std::swap(background, foreground);
  }
  return {braille_base + bits, static_cast<uint8_t>(foreground), static_cast<uint8_t>(background)};
}

}  // namespace

picture_cell uniform_cell(uint8_t color, bool bright_backgrounds) {
  return uniform(color, bright_backgrounds);
}

dots_per_cell dots_of(cell_style style) {
  switch (style) {
    case cell_style::braille:
      return {2, 4};
    case cell_style::half_blocks:
      return {1, 2};
    case cell_style::plain:
      break;
  }
  return {1, 1};
}

cell_style choose_cell_style(bool utf8, std::string_view term_name,
                             std::optional<cell_style> asked) {
  if (asked) return *asked;
  if (!utf8) return cell_style::plain;
  if (term_name == "linux") return cell_style::half_blocks;
  return cell_style::braille;
}

std::optional<cell_style> cell_style_named(std::string_view name) {
  if (name == "braille") return cell_style::braille;
  if (name == "half-blocks") return cell_style::half_blocks;
  if (name == "plain") return cell_style::plain;
  return std::nullopt;
}

picture_cell cell_of(cell_style style, const scaled_picture& dots, int column, int row,
                     uint8_t picture_background, bool bright_backgrounds) {
  switch (style) {
    case cell_style::braille:
      return braille_cell(dots, column, row, picture_background, bright_backgrounds);
    case cell_style::half_blocks:
      return half_block_cell(dots.at(column, 2 * row), dots.at(column, 2 * row + 1),
                             picture_background, bright_backgrounds);
    case cell_style::plain:
      break;
  }
  return {blank, 0, dots.at(column, row)};
}

}  // namespace pc
