// The graphics screen shrunk for a terminal, with no I/O of its own: where the largest 4:3
// picture fits among the terminal's cells, and the downscaling rule.
//
// The rule keeps one-pixel strokes visible instead of averaging them away: each target pixel
// covers a block of source pixels; the colour that fills the block's neighbourhood (the block
// and the eight around it) counts as the background there, and the pixel shows the commonest
// other colour in its block when it covers as many pixels as a line across the block would, or
// that background otherwise. A stroke that crosses a block shows in it; one that only grazes
// its corner does not, which keeps the strokes of small digits apart. A stroke over
// a fill survives as well as a stroke over the screen's background, and a thick stroke stays
// whole. Every colour shown is one the source shows (colour 0 as the background colour).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

struct cell_area {
  int left, top, columns, rows;
};

// The largest area of whole cells, centred in a terminal of columns x lines, that shows the
// 640 x 480 screen in its 4:3 shape, taking a cell to be twice as tall as it is wide; never more
// cells than the screen has pixels for, at dots_across x dots_down pixels a cell.
cell_area picture_area(int columns, int lines, int dots_across, int dots_down);

struct source_picture {
  const uint8_t* pixels;  // colour numbers, row by row
  int width, height;
  uint8_t background;  // what colour 0 shows as
};

struct scaled_picture {
  int width = 0, height = 0;
  std::vector<uint8_t> colors;  // shown colours, row by row
  uint8_t at(int x, int y) const { return colors[static_cast<size_t>(y) * width + x]; }
};

// Sizes the target to width x height and computes every pixel of it.
void downscale(const source_picture& source, scaled_picture& target, int width, int height);

// Target pixels from (x0, y0) to (x1, y1), corners included; empty when x0 > x1.
struct target_box {
  int x0, y0, x1, y1;
  bool operator==(const target_box&) const = default;
};

// Recomputes only the target pixels that a change of the source pixels from (x0, y0) to
// (x1, y1) can alter, with the same result as downscale; says which it recomputed.
target_box downscale_changed(const source_picture& source, scaled_picture& target, int x0, int y0,
                             int x1, int y1);

}  // namespace pc
