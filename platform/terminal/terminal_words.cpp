/*
 * Places the graphics screen's texts among the picture's cells: each text that qualifies becomes a
 * word with the cells to clear, a starting cell and its characters. cells_under runs first, and
 * its empty answer drops the text, which also keeps cell_of_pixel from being asked about a picture
 * without cells.
 */
#include "terminal_words.h"

#include <algorithm>
#include <utility>

#include "graphics.h"
#include "run_state.h"
#include "terminal_look.h"

namespace pc {

namespace {

// The cell of a picture `cells` wide (or high) that a screen pixel falls in.
int cell_of_pixel(int pixel, int cells, int pixels) {
  // Pixel 320 of 640 in 80 cells falls in cell 40; a pixel off the screen goes to the edge cell.
  // There has to be at least one cell, or the clamp's bounds would cross.
  return std::clamp(pixel * cells / pixels, 0, cells - 1);
}

}  // namespace

target_box cells_under(const shown_text& text, int columns, int rows) {
  if (columns <= 0 || rows <= 0 || text.left > text.right || text.top > text.bottom ||
      text.right < 0 || text.left >= screen_width || text.bottom < 0 || text.top >= screen_height) {
    return {0, 0, -1, -1};
  }
  return {cell_of_pixel(text.left, columns, screen_width),
          cell_of_pixel(text.top, rows, screen_height),
          cell_of_pixel(text.right, columns, screen_width),
          cell_of_pixel(text.bottom, rows, screen_height)};
}

std::vector<picture_word> lay_out_words(const machine& m, int columns, int rows, bool unicode) {
  std::vector<picture_word> words;
  for (const shown_text& text : m.texts) {
    if (is_time_readout(text.text)) continue;
    const target_box cleared = cells_under(text, columns, rows);
    if (cleared.x0 > cleared.x1) continue;
    picture_word word{cleared, 0, 0, {}, text.color};
    for (char byte : text.text) {
      word.characters += shown_character(static_cast<uint8_t>(byte), unicode);
    }
    const int length = static_cast<int>(word.characters.size());
    word.row = cell_of_pixel((text.top + text.baseline) / 2, rows, screen_height);
    if (text.horizontal == CENTER_TEXT) {
      // Five characters centred on cell 40 start at 38.
      word.column =
          cell_of_pixel((text.left + text.right) / 2, columns, screen_width) - (length - 1) / 2;
    } else if (text.horizontal == RIGHT_TEXT) {
      word.column = cleared.x1 - length + 1;
    } else {
      word.column = cleared.x0;
    }
    // A word longer than the picture starts at 0 and is cut below.
    word.column = std::clamp(word.column, 0, std::max(0, columns - length));
    if (length > columns) word.characters.resize(static_cast<size_t>(columns));
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace pc
