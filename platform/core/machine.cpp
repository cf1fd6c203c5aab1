/*
 * Holds the single machine that the other modules reach through the_machine, and the small
 * operations that change it. Keys are added at the back of its queue. Changes to the picture bump
 * a version number, and pixel changes also widen a dirty box, which is handed over and emptied by
 * take_dirty_box.
 */
#include "machine.h"

#include <algorithm>
#include <cstring>

#include "run_watch.h"
#include "waits.h"

namespace pc {

const rgb vga_palette[color_count] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

namespace {

machine the_one;

}  // namespace

machine& the_machine() {
  return the_one;
}

void reset_machine() {
  machine& m = the_one;
  m.mode = display_mode::text;
  std::memset(m.framebuffer, 0, sizeof m.framebuffer);
  m.background_color = 0;
  m.texts.clear();
  for (auto& row : m.cells)
    std::fill(std::begin(row), std::end(row), text_cell{' ', startup_attribute});
  m.cursor_row = 0;
  m.cursor_column = 0;
  m.cursor_visible = true;
  m.attribute = startup_attribute;
  m.keys.clear();
  m.front_is_second_code = false;
  ++m.picture_version;
  // The whole screen is marked so that a presenter replaces everything it showed before; the
  // version is bumped, not zeroed, so it still differs from the last one seen.
  m.dirty = dirty_box{0, 0, screen_width - 1, screen_height - 1};
}

void reset_platform() {
  reset_machine();
  reset_graphics_settings();
  reset_system_state();
  reset_run_watch();
}

void push_key(uint8_t code) {
  the_one.keys.push_back(code);
}

void mark_text_changed() {
  ++the_one.picture_version;
}

void mark_pixels_changed(int x0, int y0, int x1, int y1) {
  the_one.dirty.include({x0, y0, x1, y1});
  ++the_one.picture_version;
}

dirty_box take_dirty_box() {
  dirty_box d = the_one.dirty;
  // Emptied on taking, so the next box covers only later changes.
  the_one.dirty = dirty_box{};
  return d;
}

}  // namespace pc
