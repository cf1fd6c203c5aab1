#include "terminal_scale.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "machine.h"

namespace pc {

namespace {

// Block t of a target of target_size pixels covers source pixels [start(t), start(t + 1)).
int block_start(int t, int source_size, int target_size) {
  return static_cast<int>(int64_t{t} * source_size / target_size);
}

int block_end(int t, int source_size, int target_size) {
  return std::clamp(block_start(t + 1, source_size, target_size),
                    block_start(t, source_size, target_size) + 1, source_size);
}

int block_of(int x, int source_size, int target_size) {
  int t = std::clamp(static_cast<int>(int64_t{x} * target_size / source_size), 0, target_size - 1);
  while (t + 1 < target_size && block_start(t + 1, source_size, target_size) <= x) ++t;
  while (t > 0 && block_start(t, source_size, target_size) > x) --t;
  return t;
}

uint8_t commonest(const uint32_t* counts, int excluded, int preferred) {
  int best = -1;
  for (int c = 0; c < color_count; ++c) {
    if (c == excluded || counts[c] == 0) continue;
    if (best < 0 || counts[c] > counts[best] || (counts[c] == counts[best] && c == preferred)) {
      best = c;
    }
  }
  return best < 0 ? static_cast<uint8_t>(excluded) : static_cast<uint8_t>(best);
}

// Computes target pixels (tx0, ty0) to (tx1, ty1), from the colour counts of their blocks and of
// the blocks around them. Counts are kept in plain arrays of color_count per block, since these
// loops see every source pixel of the region.
void compute(const source_picture& s, scaled_picture& t, int tx0, int ty0, int tx1, int ty1) {
  const int bx0 = std::max(tx0 - 1, 0), by0 = std::max(ty0 - 1, 0);
  const int bx1 = std::min(tx1 + 1, t.width - 1), by1 = std::min(ty1 + 1, t.height - 1);
  const int blocks_across = bx1 - bx0 + 1;
  const auto row_size = static_cast<size_t>(blocks_across) * color_count;
  std::vector<uint32_t> blocks(row_size * static_cast<size_t>(by1 - by0 + 1), 0);

  std::array<uint8_t, color_count> shown{};
  for (int c = 0; c < color_count; ++c) {
    shown[c] = palette_index(static_cast<uint8_t>(c), s.background);
  }

  const int sx0 = block_start(bx0, s.width, t.width);
  const int sx1 = block_end(bx1, s.width, t.width);
  std::vector<int> column_offset(static_cast<size_t>(sx1 - sx0));
  for (int bx = bx0; bx <= bx1; ++bx) {
    for (int x = block_start(bx, s.width, t.width); x < block_end(bx, s.width, t.width); ++x) {
      column_offset[static_cast<size_t>(x - sx0)] = (bx - bx0) * color_count;
    }
  }
  const int* offset = column_offset.data();
  for (int by = by0; by <= by1; ++by) {
    uint32_t* row_counts = blocks.data() + static_cast<size_t>(by - by0) * row_size;
    for (int y = block_start(by, s.height, t.height); y < block_end(by, s.height, t.height); ++y) {
      const uint8_t* pixel = s.pixels + static_cast<ptrdiff_t>(y) * s.width + sx0;
      for (int i = 0; i < sx1 - sx0; ++i)
        ++row_counts[offset[i] + shown[pixel[i] & (color_count - 1)]];
    }
  }

  const uint8_t screen_background = shown[0];
  std::vector<uint32_t> column_sums(row_size);
  for (int ty = ty0; ty <= ty1; ++ty) {
    std::fill(column_sums.begin(), column_sums.end(), 0);
    for (int ny = std::max(ty - 1, by0); ny <= std::min(ty + 1, by1); ++ny) {
      const uint32_t* row_counts = blocks.data() + static_cast<size_t>(ny - by0) * row_size;
      uint32_t* sums = column_sums.data();
      for (size_t i = 0; i < row_size; ++i) sums[i] += row_counts[i];
    }
    const uint32_t* own_row = blocks.data() + static_cast<size_t>(ty - by0) * row_size;
    for (int tx = tx0; tx <= tx1; ++tx) {
      uint32_t around[color_count] = {};
      for (int nx = std::max(tx - 1, bx0); nx <= std::min(tx + 1, bx1); ++nx) {
        const uint32_t* sums = column_sums.data() + static_cast<ptrdiff_t>(nx - bx0) * color_count;
        for (int c = 0; c < color_count; ++c) around[c] += sums[c];
      }
      const uint8_t local_background = commonest(around, -1, screen_background);
      const uint32_t* own = own_row + static_cast<ptrdiff_t>(tx - bx0) * color_count;
      const uint8_t stroke = commonest(own, local_background, -1);
      const auto line_across = static_cast<uint32_t>(
          std::min(block_end(tx, s.width, t.width) - block_start(tx, s.width, t.width),
                   block_end(ty, s.height, t.height) - block_start(ty, s.height, t.height)));
      t.colors[static_cast<size_t>(ty) * t.width + tx] =
          own[stroke] >= line_across ? stroke : local_background;
    }
  }
}

}  // namespace

cell_area picture_area(int columns, int lines, int dots_across, int dots_down) {
  // Cells twice as tall as wide: columns : 2 x rows = 4 : 3.
  constexpr int columns_per_row_num = 8, columns_per_row_den = 3;
  // How far the width may stray from 4:3 so that each dot stands for the same whole number of
  // pixels across: strokes then keep their widths, where blocks of 5 and 6 pixels in turn make
  // the strokes of small digits come and go (a pane of 80 x 23 reads as well as 80 x 24).
  constexpr int stray_percent = 5;
  const int widest = std::min(columns, screen_width / dots_across);
  const int fitted =
      std::max(0, std::min(widest, lines * columns_per_row_num / columns_per_row_den));
  int columns_used = fitted;
  const int stray = fitted * stray_percent / 100;
  for (int c = std::max(1, fitted - stray); c <= std::min(widest, fitted + stray); ++c) {
    if (screen_width % (c * dots_across) == 0 &&
        (columns_used == fitted || std::abs(c - fitted) < std::abs(columns_used - fitted))) {
      columns_used = c;
    }
  }
  const int rows_used = std::max(
      0, std::min({lines,
                   (fitted * columns_per_row_den + columns_per_row_num / 2) / columns_per_row_num,
                   screen_height / dots_down}));
  return {(columns - columns_used) / 2, (lines - rows_used) / 2, columns_used, rows_used};
}

void downscale(const source_picture& source, scaled_picture& target, int width, int height) {
  target.width = width;
  target.height = height;
  target.colors.assign(static_cast<size_t>(width) * height, source.background);
  if (width <= 0 || height <= 0) return;
  compute(source, target, 0, 0, width - 1, height - 1);
}

target_box downscale_changed(const source_picture& source, scaled_picture& target, int x0, int y0,
                             int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, source.width - 1);
  y1 = std::min(y1, source.height - 1);
  if (target.width <= 0 || target.height <= 0 || x0 > x1 || y0 > y1) return {0, 0, -1, -1};
  // A block's change also moves the background its neighbours see.
  const target_box box = {
      std::max(block_of(x0, source.width, target.width) - 1, 0),
      std::max(block_of(y0, source.height, target.height) - 1, 0),
      std::min(block_of(x1, source.width, target.width) + 1, target.width - 1),
      std::min(block_of(y1, source.height, target.height) + 1, target.height - 1)};
  compute(source, target, box.x0, box.y0, box.x1, box.y1);
  return box;
}

}  // namespace pc
