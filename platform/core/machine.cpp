/*
 * Owns the single machine and the operations that reset it, queue its keys and record changes to
 * its picture. Keys enter through push_key, which accepts or refuses a whole key at its first code
 * and may leave a bell for take_owed_bell to collect. Recorded changes raise picture_version, and
 * pixel changes also widen the dirty box until take_dirty_box hands it over and empties it.
 */
#include "machine.h"

#include <algorithm>
#include <cstring>

#include "console.h"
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
  m.pushed_lead = false;
  m.refusing_key = false;
  m.refusal_bell_rung = false;
  m.bell_owed = false;
  // Raised rather than zeroed, so a version remembered just before the reset does not match the
  // blank picture.
  ++m.picture_version;
  m.dirty = dirty_box{0, 0, screen_width - 1, screen_height - 1};
}

void reset_platform() {
  reset_machine();
  reset_graphics_settings();
  reset_system_state();
  reset_run_watch();
}

namespace {

// Whether a code that starts a key (and the second code with it) has room.
bool key_fits(const machine& m, uint8_t code) {
  // With 14 codes waiting, a one-code key makes 15 and fits, while a two-code key would make 16
  // and is refused.
  const size_t codes = code == key_two_code_lead ? 2 : 1;
  if (m.keys.size() + codes <= type_ahead_capacity) return true;
  const bool break_waits_beyond = m.keys.size() > type_ahead_capacity;
  return code == key_ctrl_c && !break_waits_beyond;
}

}  // namespace

void push_key(uint8_t code) {
  machine& m = the_one;
  if (m.keys.empty()) m.refusal_bell_rung = false;
  const bool second_code = m.pushed_lead;
  // A second code that happens to equal the lead value is not taken for a new lead, which would
  // put the pairing of later codes out of step.
  m.pushed_lead = !second_code && code == key_two_code_lead;
  if (!second_code) m.refusing_key = !key_fits(m, code);
  if (!m.refusing_key) {
    m.keys.push_back(code);
  } else if (!m.refusal_bell_rung) {
    m.refusal_bell_rung = true;
    m.bell_owed = true;
  }
}

bool take_owed_bell() {
  const bool owed = the_one.bell_owed;
  the_one.bell_owed = false;
  return owed;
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
  the_one.dirty = dirty_box{};
  return d;
}

}  // namespace pc
