// What the window and the web page show, worked out without a display library: where the
// 640 x 480 picture sits in a window (the largest whole scale that fits, centred), how each text
// cell looks at a moment (blink and cursor included), the text screen drawn with the console font
// as colour numbers, and the copy of part of a picture, scaled by pixel replication, into 32-bit
// pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "console_font.h"
#include "machine.h"

namespace pc {

// The text screen is 640 x 400, centred in the picture with black rows above and below.
constexpr int text_screen_top = (screen_height - text_rows * glyph_height) / 2;
constexpr int cursor_first_line = 13;  // the underline of a VGA text cursor
constexpr int cursor_last_line = 14;
// Blinking text and the cursor show for the first half of every blink period (about 2 Hz),
// counted on the steady clock that the presenters pass as steady_ms, so that a clock set by the
// user neither stops the blink nor hurries it.
constexpr int64_t blink_period_ms = 500;

using index_picture = uint8_t[screen_height][screen_width];  // colour numbers 0-15
using color_table = uint32_t[color_count];                   // colour number to window pixel

struct placement {
  int scale;  // at least 1; a window smaller than the picture shows its middle part
  int x, y;   // the picture's top left corner in the window
};
placement place_picture(int window_width, int window_height);

bool blink_shown(int64_t steady_ms);
int64_t next_blink_edge(int64_t steady_ms);

struct cell_look {
  uint8_t character;
  uint8_t foreground, background;
  bool underline;  // the cursor, in the cell's own foreground colour
  uint8_t underline_color;
  bool operator==(const cell_look&) const = default;
};
cell_look cell_look_at(const machine& m, int row, int column, bool blink_on);
// Whether any cell or the cursor changes at a blink edge.
bool text_blinks(const machine& m);
void draw_cell(index_picture& picture, int row, int column, const cell_look& look);

// The box (inclusive corners, picture pixels) of a text cell or a run of cells in one row.
dirty_box cells_picture_box(int row, int first_column, int last_column);

// What a presenter has on show, so that only what changed is drawn again.
struct shown_screen {
  bool stale = true;  // nothing to rely on is on show: the next update redraws everything
  display_mode mode = display_mode::text;
  uint8_t background = 0;
  uint64_t version = 0;
  bool blink = false;
  cell_look looks[text_rows][text_columns] = {};
  index_picture text_picture = {};  // the text screen as last drawn
};

struct screen_update {
  bool whole = false;                      // all of the picture, the bars around it too
  const index_picture* picture = nullptr;  // the framebuffer or the drawn text screen
  uint8_t color_zero = 0;                  // what colour 0 shows as
  std::vector<dirty_box> boxes;            // the parts of picture to show; none if nothing changed
};

// Brings what is shown up to the machine at steady_ms: takes the machine's changed box and draws
// the text cells whose look changed into the text picture. Says what is to be shown again.
screen_update update_screen(shown_screen& shown, int64_t steady_ms);

// Copies box of the picture, each pixel as a scale x scale block, into the window's pixels,
// clipped to the window.
void scale_into(const index_picture& picture, const color_table& colors, const dirty_box& box,
                const placement& where, uint32_t* pixels, int pitch_bytes, int window_width,
                int window_height);

}  // namespace pc
