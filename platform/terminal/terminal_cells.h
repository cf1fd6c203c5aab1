// How the graphics screen looks in a terminal that has character cells only, with no I/O of its
// own: which characters stand for the pixels, how many pixels a cell shows, and the one look of
// each cell given the shrunk picture.
//
// Braille gives a cell 2 x 4 dots in two colours, the most a cell can show that the common
// terminal fonts draw, and enough for the countdown's digits to be told apart at 80 x 23. Half
// blocks give 1 x 2 and are in the Linux console's font; plain cells give one pixel each, as the
// background colour of a blank, for terminals without Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "terminal_scale.h"

namespace pc {

enum class cell_style { braille, half_blocks, plain };

struct dots_per_cell {
  int across, down;
};
dots_per_cell dots_of(cell_style style);

// The style a terminal can show: braille in a UTF-8 locale, half blocks on the Linux console
// (whose font has no braille), plain cells without UTF-8. A style asked for by name wins.
cell_style choose_cell_style(bool utf8, std::string_view term_name,
                             std::optional<cell_style> asked);

// The style a name on the command line or in the environment asks for: "braille",
// "half-blocks" or "plain"; nothing for other names.
std::optional<cell_style> cell_style_named(std::string_view name);

// One cell of the picture: a character in a foreground colour on a background colour, as PC
// colour numbers. Where the terminal has no bright backgrounds, a bright colour is put in the
// foreground whenever the cell's shape allows, so that it shows as itself.
struct picture_cell {
  char32_t character;
  uint8_t foreground, background;
  bool operator==(const picture_cell&) const = default;
};

// A cell all of one colour, as the cell of a picture shows it.
picture_cell uniform_cell(uint8_t color, bool bright_backgrounds);

// The cell at (column, row) of a picture shrunk to dots_of(style) dots a cell. A cell all in the
// picture's background colour is a blank in it; one wholly in another colour is the style's full
// cell (all eight braille dots, the full block) in that colour on the picture's background, as
// the strokes around it are drawn; otherwise a braille cell takes the picture's background
// colour (or, when absent, the commonest) as its background and shows every other dot in the
// commonest of the other colours.
picture_cell cell_of(cell_style style, const scaled_picture& dots, int column, int row,
                     uint8_t picture_background, bool bright_backgrounds);

}  // namespace pc
