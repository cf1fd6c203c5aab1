// The countdown's readout drawn large where the cells are coarse, with no I/O of its own. Half
// blocks give 80 x 25 cells 64 x 50 dots of picture, and plain cells 64 x 25: the readout shrunk
// with the rest is a bar in its colour there. So on those dots its characters are drawn again
// from a 5 x 7 font of their own, in the readout's colour, from a dot above its top and centred
// on it, over the readout's own place; the other texts keep theirs. Every pair of the font's digits
// differs in at least a quarter of the ink either shows.
//
// The readout is the text on the screen that is a time, HH:MM:SS (digits, minus signs and two
// colons); its colour and place are those of its pixels around the point it was drawn at.
#pragma once

#include "machine.h"
#include "terminal_cells.h"
#include "terminal_scale.h"

namespace pc {

// Whether the style draws the readout large.
bool enlarges_readout(cell_style style);

// Where a large readout was painted: the dots, and the source pixels under them, which must be
// shrunk afresh before the next one is painted. Both empty (x0 > x1) when no readout shows.
struct large_readout {
  target_box dots = {0, 0, -1, -1};
  dirty_box source;
};

// Paints the readout, large, over `dots` (the screen shrunk to them) and says where.
large_readout paint_large_readout(const machine& m, scaled_picture& dots);

}  // namespace pc
