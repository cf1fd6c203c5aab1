// The countdown's readout drawn large where the cells are coarse, with no I/O of its own. Half
// blocks give 80 x 25 cells 64 x 50 dots of picture, and plain cells 64 x 25: the readout shrunk
// with the rest is a bar in its colour there. So on those dots its characters are drawn again
// from a font of their own, 7 dots high (5 where fewer dots are free), in the readout's colour,
// over the readout's own place; the other texts are the terminal's words (terminal_words.h).
// Every pair of each font's digits differs in at least a quarter of the ink either shows.
//
// The readout is the text on the screen that is a time (is_time_readout). Its characters stand
// on fixed places, each digit and minus sign as wide as any other, centred once on where its
// strokes stand, so that the text neither moves nor shifts as its digits change. It reaches from
// the top of its capitals down to the words below it, never above them: what the screen draws
// above the readout's capitals (the flashing square) and the run number below stay in view.
#pragma once

#include <vector>

#include "machine.h"
#include "terminal_cells.h"
#include "terminal_scale.h"
#include "terminal_words.h"

namespace pc {

// Whether the style draws the readout large.
bool enlarges_readout(cell_style style);

// Where a large readout was painted: the dots, and the source pixels under them, which must be
// shrunk afresh before the next one is painted. Both empty (x0 > x1) when no readout shows.
struct large_readout {
  target_box dots = {0, 0, -1, -1};
  dirty_box source;
};

// Paints the readout, large, over `dots` (the screen shrunk to them, `per_cell` dots a cell),
// above the words that stand below it, and says where.
large_readout paint_large_readout(const machine& m, scaled_picture& dots, dots_per_cell per_cell,
                                  const std::vector<picture_word>& words);

}  // namespace pc
