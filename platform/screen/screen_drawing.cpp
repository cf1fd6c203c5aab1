/*
 * Works out how the machine's screen looks at a given moment and copies it into window pixels. The
 * caller keeps a shown_screen between calls; update_screen compares the machine with it, redraws
 * through cell_look_at and draw_cell the text cells that differ, and returns boxes in picture
 * pixels. scale_into turns such a box into window pixels at the placement from place_picture. An
 * update records its result as already on show, so its boxes must really be shown, or stale set
 * again.
 */
#include "screen_drawing.h"

#include <algorithm>
#include <cstring>

#include "presenter.h"

namespace pc {

namespace {

constexpr uint8_t foreground_mask = 0x0F;
constexpr uint8_t background_mask = 0x07;
constexpr int background_shift = 4;
constexpr uint8_t blink_attribute_bit = 0x80;
constexpr uint8_t leftmost_pixel = 0x80;

}  // namespace

// Whole division gives a 600 pixel wide window scale 0, which max lifts to 1; x is then -20, and
// scale_into clips what hangs over the edge.
placement place_picture(int window_width, int window_height) {
  const int scale =
      std::max(1, std::min(window_width / screen_width, window_height / screen_height));
  return {scale, (window_width - screen_width * scale) / 2,
          (window_height - screen_height * scale) / 2};
}

bool blink_shown(int64_t steady_ms) {
  const int64_t half = blink_period_ms / 2;
  return floor_div(steady_ms, half) % 2 == 0;
}

// The edge is strictly later than steady_ms: 250 and 499 both give 500, so a wait for it has time
// to pass.
int64_t next_blink_edge(int64_t steady_ms) {
  const int64_t half = blink_period_ms / 2;
  return (floor_div(steady_ms, half) + 1) * half;
}

cell_look cell_look_at(const machine& m, int row, int column, bool blink_on) {
  const text_cell& cell = m.cells[row][column];
  cell_look look = {};
  look.character = cell.character;
  // Attribute 0x9E splits into foreground 14, background 1 and the blink bit, which the background
  // mask keeps out.
  look.foreground = cell.attribute & foreground_mask;
  look.background = (cell.attribute >> background_shift) & background_mask;
  // The underline needs blink_on and the hiding of the foreground needs its absence, so no cell
  // has both. Without a cursor underline_color stays 0, so it cannot make otherwise equal looks
  // differ.
  look.underline = m.cursor_visible && blink_on && row == m.cursor_row && column == m.cursor_column;
  if (look.underline) look.underline_color = look.foreground;
  if ((cell.attribute & blink_attribute_bit) != 0 && !blink_on) look.foreground = look.background;
  // Cells that draw the same pixels look the same, so that they are not redrawn for nothing.
  if (look.foreground == look.background) look.character = ' ';
  return look;
}

bool text_blinks(const machine& m) {
  if (m.cursor_visible) return true;
  const text_cell* first = &m.cells[0][0];
  return std::any_of(first, first + ptrdiff_t{text_rows} * text_columns, [](const text_cell& cell) {
    return (cell.attribute & blink_attribute_bit) != 0;
  });
}

// Writes all 128 pixels of the cell, so nothing needs clearing first. row and column must lie on
// the text screen.
void draw_cell(index_picture& picture, int row, int column, const cell_look& look) {
  const uint8_t* glyph = console_font_glyphs[look.character];
  const int top = text_screen_top + row * glyph_height;
  const int left = column * glyph_width;
  for (int line = 0; line < glyph_height; ++line) {
    uint8_t* out = &picture[top + line][left];
    if (look.underline && line >= cursor_first_line && line <= cursor_last_line) {
      std::fill(out, out + glyph_width, look.underline_color);
      continue;
    }
    for (int x = 0; x < glyph_width; ++x) {
      out[x] = (glyph[line] & (leftmost_pixel >> x)) != 0 ? look.foreground : look.background;
    }
  }
}

// Row 0, columns 2 to 4, gives the corners (16, 40) and (39, 55).
dirty_box cells_picture_box(int row, int first_column, int last_column) {
  const int top = text_screen_top + row * glyph_height;
  return {first_column * glyph_width, top, (last_column + 1) * glyph_width - 1,
          top + glyph_height - 1};
}

screen_update update_screen(shown_screen& shown, int64_t steady_ms) {
  const machine& m = the_machine();
  const bool blink_on = blink_shown(steady_ms);
  const bool graphics = m.mode == display_mode::graphics;
  screen_update update;
  update.whole =
      shown.stale || m.mode != shown.mode || (graphics && m.background_color != shown.background);
  // Taken before the early return and in text mode too, so that an old box does not turn up again
  // in a later update.
  const dirty_box changed = take_dirty_box();
  // A blink change matters to text only. This return leaves picture null, so a caller must look at
  // boxes before using it.
  if (!update.whole && m.picture_version == shown.version &&
      (graphics || blink_on == shown.blink)) {
    return update;
  }

  if (graphics) {
    update.picture = &m.framebuffer;
    update.color_zero = m.background_color;
    if (update.whole) {
      update.boxes.push_back({0, 0, screen_width - 1, screen_height - 1});
    } else if (!changed.empty()) {
      update.boxes.push_back(changed);
    }
  } else {
    update.picture = &shown.text_picture;
    for (int row = 0; row < text_rows; ++row) {
      // One box spans the first to the last changed cell: changes in columns 3 and 10 give columns
      // 3 to 10, and the cells between are still right in text_picture. The black rows above and
      // below the text get no box; only whole tells of them.
      int first = -1, last = -1;
      for (int column = 0; column < text_columns; ++column) {
        const cell_look look = cell_look_at(m, row, column, blink_on);
        if (!update.whole && look == shown.looks[row][column]) continue;
        draw_cell(shown.text_picture, row, column, look);
        shown.looks[row][column] = look;
        if (first < 0) first = column;
        last = column;
      }
      if (first >= 0) update.boxes.push_back(cells_picture_box(row, first, last));
    }
  }
  shown.stale = false;
  shown.mode = m.mode;
  shown.background = m.background_color;
  shown.version = m.picture_version;
  shown.blink = blink_on;
  return update;
}

void scale_into(const index_picture& picture, const color_table& colors, const dirty_box& box,
                const placement& where, uint32_t* pixels, int pitch_bytes, int window_width,
                int window_height) {
  const int s = where.scale;
  // The window pixels the box covers, clipped, then walked back to picture pixels.
  const int wx0 = std::max(where.x + box.x0 * s, 0);
  const int wy0 = std::max(where.y + box.y0 * s, 0);
  // Box corners are inclusive, hence the + 1: at scale 2 and where.x 10, picture columns 3 to 4
  // cover window columns 16 to 19.
  const int wx1 = std::min(where.x + (box.x1 + 1) * s, window_width) - 1;
  const int wy1 = std::min(where.y + (box.y1 + 1) * s, window_height) - 1;
  if (wx0 > wx1 || wy0 > wy1) return;
  const auto row_at = [&](int wy) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) +
                                       static_cast<ptrdiff_t>(wy) * pitch_bytes);
  };
  const auto row_bytes = static_cast<size_t>(wx1 - wx0 + 1) * sizeof(uint32_t);
  // Each picture row is widened once; the other window rows it covers are copies of that one.
  int wy = wy0;
  while (wy <= wy1) {
    const int py = (wy - where.y) / s;
    const int last_wy = std::min(where.y + (py + 1) * s - 1, wy1);
    const uint8_t* source = picture[py];
    uint32_t* out = row_at(wy);
    // Runs of s window pixels, one per picture pixel, the first and last clipped.
    int px = (wx0 - where.x) / s;
    int wx = wx0;
    // With scale 3 and where.x -4, window column 0 falls in picture column 1, whose run is cut to
    // window columns 0 and 1; the next run is the full 2 to 4.
    int run_end = std::min(where.x + (px + 1) * s - 1, wx1);
    while (wx <= wx1) {
      const uint32_t color = colors[source[px] & foreground_mask];
      for (; wx <= run_end; ++wx) out[wx] = color;
      ++px;
      run_end = std::min(run_end + s, wx1);
    }
    for (int copy = wy + 1; copy <= last_wy; ++copy)
      std::memcpy(row_at(copy) + wx0, out + wx0, row_bytes);
    wy = last_wy + 1;
  }
}

}  // namespace pc
