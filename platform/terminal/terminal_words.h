// The texts of the graphics screen as the terminal's own characters, where the picture is drawn
// in cells, with no I/O of its own. A picture shrunk to cells turns small stroke text into dots
// nobody can read, so every text on the screen (the machine's list) but the time readout, which
// stays a picture, is written over the picture: on the cell row nearest to the middle of its
// capitals, justified as it was drawn (its first, middle or last character on the cell nearest
// to the start, middle or end of its strokes), in its colour on the screen's background, with
// the cells its strokes cover cleared to that background. Such a text stands as long as the
// machine lists it: one erased goes, one drawn over another at its point takes its place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"
#include "terminal_scale.h"

namespace pc {

struct picture_word {
  target_box cleared;  // the cells its strokes cover, in the picture's cells
  int row, column;     // the cell of its first character
  std::u32string characters;
  uint8_t color;  // the PC colour it was drawn in
  bool operator==(const picture_word&) const = default;
};

// The cells a text's strokes cover in a picture of columns x rows cells; clipped to them.
target_box cells_under(const shown_text& text, int columns, int rows);

// The words over a picture of columns x rows cells; `unicode` when the terminal shows the PC's
// characters beyond ASCII (otherwise those are '?'). A word wider than the picture is cut at
// its right edge, and one that would reach past an edge is moved in.
std::vector<picture_word> lay_out_words(const machine& m, int columns, int rows, bool unicode);

}  // namespace pc
