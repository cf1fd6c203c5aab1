// The one model of the PC the program runs on: framebuffer with palette, text cells with
// attributes and cursor, the display mode and the key queue.
//
// The graphics, console and system modules change it; a presenter (a window, a terminal, the
// scripted test world) only shows it and feeds keys into it. Every emulated rule lives in those
// modules, never in a presenter. Nothing here blocks or does I/O.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace pc {

constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int color_count = 16;
constexpr uint8_t startup_attribute = 7;  // light grey on black

struct rgb {
  uint8_t r, g, b;
};

// The PC's keyboard buffer: this many codes wait at most, a two-code key taking two places. A
// key typed beyond them is refused with the bell.
constexpr size_t type_ahead_capacity = 15;

// The standard VGA values of the 16 colours, 0 black to 15 white.
extern const rgb vga_palette[color_count];

struct text_cell {
  uint8_t character;
  uint8_t attribute;  // bits 0-3 foreground, 4-6 background, 7 blink
};
static_assert(sizeof(text_cell) == 2);

enum class display_mode : uint8_t { text, graphics };

// A text outtextxy drew on the graphics screen, with the point and justification it was drawn at,
// its colour and where its strokes stand: across its characters' advances, and down from the top
// of its capitals past its baseline to the foot of its descenders.
struct shown_text {
  int16_t x, y;
  int16_t horizontal, vertical;
  std::string text;  // the bytes drawn, in the PC's character set
  uint8_t color = 0;
  int16_t left = 0, right = -1;
  int16_t top = 0, baseline = 0, bottom = -1;
};

// Bounding box of the framebuffer pixels changed since a presenter last took it; empty when
// x0 > x1.
struct dirty_box {
  int x0 = screen_width, y0 = screen_height, x1 = -1, y1 = -1;
  bool empty() const { return x0 > x1; }
  void include(const dirty_box& b) {
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
  }
};

struct machine {
  display_mode mode = display_mode::text;

  uint8_t framebuffer[screen_height][screen_width] = {};  // colour numbers 0-15
  uint8_t background_color = 0;                           // what colour 0 shows as

  text_cell cells[text_rows][text_columns] = {};
  int cursor_row = 0;  // 0-based internally; the console's rows and columns count from 1
  int cursor_column = 0;
  bool cursor_visible = true;
  uint8_t attribute = startup_attribute;

  // The texts standing on the graphics screen, in the order drawn, for a presenter that reads
  // the screen out. A text drawn at the point (and justification) of another takes its place;
  // the same text drawn there in a colour that shows as the background erases it. Cleared with
  // the screen.
  std::vector<shown_text> texts;

  std::deque<uint8_t> keys;           // a two-code key stands as 0 followed by its scan code
  bool front_is_second_code = false;  // the 0 before the front code has been read
  // What push_key knows of the codes coming in: the last one was a two-code key's 0 (and
  // whether that key was refused), and whether the refusals since the queue was last empty have
  // had their bell, and one is still to ring.
  bool pushed_lead = false;
  bool refusing_key = false;
  bool refusal_bell_rung = false;
  bool bell_owed = false;

  // Bumped by every change of what a presenter would show, so a presenter can tell whether
  // there is anything new to present.
  uint64_t picture_version = 0;
  dirty_box dirty;
};

machine& the_machine();

// Puts the machine back to its power-on state: text mode, blank cells in the start-up
// attribute, cursor home and visible, no keys.
void reset_machine();

// The palette entry a colour number shows when colour 0 shows as color_zero, and its colour: the
// one rule of the background colour, for the machine and for presenters that keep their own copy
// of it.
inline uint8_t palette_index(uint8_t color, uint8_t color_zero) {
  return static_cast<uint8_t>(color == 0 ? color_zero & 15 : color & 15);
}
inline rgb palette_color(uint8_t color, uint8_t color_zero) {
  return vga_palette[palette_index(color, color_zero)];
}

// The colour a framebuffer pixel shows, through the palette and the background colour.
inline rgb shown_color(const machine& m, uint8_t color) {
  return palette_color(color, m.background_color);
}

// Key input from presenters, one code at a time, a two-code key as its 0 and then its second
// code. A key that finds the queue full is refused whole, and the bell is owed for the first
// refusal since the queue was last empty: a burst typed ahead rings it once. A break key (Ctrl-C)
// takes a place beyond the full queue, so that it is never lost to keys typed before it; one at
// a time, since the first ends the program or is read as a key.
void push_key(uint8_t code);

// Whether a refusal's bell is owed, and clears it; the platform rings it as a wait returns.
bool take_owed_bell();

void mark_text_changed();
void mark_pixels_changed(int x0, int y0, int x1, int y1);
dirty_box take_dirty_box();

}  // namespace pc

namespace pc {

// The whole platform at power-on: the machine, the graphics settings (graphics closed), the
// random generator and the poll rule's memory.
void reset_platform();

// Not a call of the library: with pixels off, every drawing call checks that graphics is open,
// keeps its settings and counts as a change of the picture, but writes no pixel. For a world
// whose checks read no pixels, such as a fuzzer's; the platform's reset turns pixels back on.
void set_pixels_drawn(bool drawn);

}  // namespace pc
